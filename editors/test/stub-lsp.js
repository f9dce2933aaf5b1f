// A stand-in for tarnel-lsp that speaks just enough of the protocol for an
// editor to start it: it answers initialize and shutdown, leaves on exit,
// and appends each message's method, with the parameters that tell who
// started it for what, to the file named by STUB_LOG, one JSON line each.
const fs = require('node:fs');

let input = Buffer.alloc(0);

function send(message) {
  const body = Buffer.from(JSON.stringify({ jsonrpc: '2.0', ...message }));
  process.stdout.write(`Content-Length: ${body.length}\r\n\r\n`);
  process.stdout.write(body);
}

function handle(message) {
  const p = message.params ?? {};
  const entry = {
    method: message.method,
    rootUri: p.rootUri,
    initializationOptions: p.initializationOptions,
    uri: p.textDocument?.uri,
    languageId: p.textDocument?.languageId,
  };
  fs.appendFileSync(process.env.STUB_LOG, JSON.stringify(entry) + '\n');
  if (message.method === 'initialize') send({ id: message.id, result: { capabilities: { textDocumentSync: 1 } } });
  else if (message.method === 'shutdown') send({ id: message.id, result: null });
  else if (message.method === 'exit') process.exit(0);
}

process.stdin.on('data', (chunk) => {
  input = Buffer.concat([input, chunk]);
  for (;;) {
    const head = input.indexOf('\r\n\r\n');
    if (head < 0) return;
    const length = Number(/Content-Length: *(\d+)/i.exec(input.subarray(0, head).toString())?.[1]);
    if (input.length < head + 4 + length) return;
    const body = input.subarray(head + 4, head + 4 + length);
    input = input.subarray(head + 4 + length);
    handle(JSON.parse(body.toString()));
  }
});
process.stdin.on('end', () => process.exit(0));
