// tarnel-dap driven by @vscode/debugadapter-testsupport, the client VS Code's
// own adapters are tested with: node --test dap.test.js, with TARNEL_DAP,
// TARNEL_SIM and EXAMPLES naming the adapter, the simulator and examples/.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const cp = require('node:child_process');
const { DebugClient } = require('@vscode/debugadapter-testsupport');

const adapter = process.env.TARNEL_DAP;
const simulator = process.env.TARNEL_SIM;
const examples = fs.realpathSync(process.env.EXAMPLES);
const here = fs.realpathSync(path.join(__dirname, 'program'));
const echo = path.join(here, 'echo.a51');
const serialInc = path.join(here, 'serial.inc');

/// Runs `body` with a client of a fresh adapter, which it stops at the end.
async function session(body) {
  const dc = new DebugClient(adapter, '--stdio', 'tarnel');
  dc.defaultTimeout = 10000;
  await dc.start();
  try {
    await body(dc);
  } finally {
    await dc.stop();
  }
}

/// A source of `text` in a folder of its own.
function source(text) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'tarnel-dap-'));
  const name = path.join(folder, 'prog.a51');
  fs.writeFileSync(name, text);
  return name;
}

async function launched(dc, args) {
  await Promise.all([dc.waitForEvent('initialized'), dc.launch(args)]);
}

async function variable(dc, reference, name) {
  const vars = (await dc.variablesRequest({ variablesReference: reference })).body.variables;
  const found = vars.find((v) => v.name === name);
  assert.ok(found, `no variable ${name}`);
  return found;
}

async function evaluate(dc, expression) {
  return (await dc.evaluateRequest({ expression, context: 'watch' })).body.result;
}

async function frames(dc) {
  return (await dc.stackTraceRequest({ threadId: 1 })).body.stackFrames;
}

async function stoppedAt(dc, action, reason, file, line) {
  const [event] = await Promise.all([dc.waitForEvent('stopped'), action()]);
  assert.strictEqual(event.body.reason, reason);
  const top = (await frames(dc))[0];
  assert.deepStrictEqual([top.source && top.source.path, top.line], [file, line]);
  return top;
}

test('a session: a breakpoint in the included file, the stack, registers and memory, steps, the serial line, the end', () => session(async (dc) => {
  let output = '';
  dc.on('output', (e) => { if (e.body.category === 'stdout') output += e.body.output; });
  // Line 15 is "put_char:" alone: the breakpoint moves to its first instruction.
  await dc.hitBreakpoint({ program: echo, serialIn: 'ab\u0000' }, { path: serialInc, line: 15 },
                         { path: serialInc, line: 16 }, { path: serialInc, line: 16, verified: true });

  const stack = await frames(dc);
  assert.deepStrictEqual(stack.map((f) => [f.name, path.basename(f.source.path), f.line]),
                         [['put_char', 'serial.inc', 16], ['start+11', 'echo.a51', 16]]);
  const scopes = (await dc.scopesRequest({ frameId: stack[0].id })).body.scopes;
  const registers = scopes.find((s) => s.name === 'Registers').variablesReference;
  assert.strictEqual((await variable(dc, registers, 'A')).value, '68h');
  assert.strictEqual((await variable(dc, registers, 'SP')).value, '61h');
  assert.strictEqual((await variable(dc, registers, 'bank')).value, '0');
  const psw = (await variable(dc, registers, 'PSW')).variablesReference;
  assert.strictEqual((await variable(dc, psw, 'P')).value, '1');  // 68h has three ones

  // Written registers and memory take effect: the greeting becomes "Hi".
  assert.strictEqual((await dc.setVariableRequest({ variablesReference: registers, name: 'A', value: '48h' })).body.value, '48h');
  assert.strictEqual((await variable(dc, psw, 'P')).value, '0');
  await dc.setVariableRequest({ variablesReference: registers, name: 'R7', value: '0x5A' });
  assert.strictEqual(await evaluate(dc, 'R7'), '5Ah');
  assert.strictEqual(await evaluate(dc, '@07h'), '5Ah');
  const ram = scopes.find((s) => s.name === 'Internal RAM').variablesReference;
  const row4 = (await variable(dc, ram, '40h')).variablesReference;
  await dc.setVariableRequest({ variablesReference: row4, name: '41h', value: '99' });
  assert.strictEqual(await evaluate(dc, '@41h'), '63h');
  await dc.customRequest('writeMemory', { memoryReference: 'iram', offset: 0x42, data: Buffer.from([1, 2, 3]).toString('base64') });
  const iram = (await dc.customRequest('readMemory', { memoryReference: 'iram', offset: 0x41, count: 4 })).body;
  assert.deepStrictEqual([...Buffer.from(iram.data, 'base64')], [0x63, 1, 2, 3]);
  await dc.customRequest('writeMemory', { memoryReference: 'xram', offset: 0x1234, data: Buffer.from([0xAB]).toString('base64') });
  const xram = (await dc.customRequest('readMemory', { memoryReference: 'xram', offset: 0x1234, count: 1 })).body;
  assert.deepStrictEqual([...Buffer.from(xram.data, 'base64')], [0xAB]);
  const code = (await dc.customRequest('readMemory', { memoryReference: 'code', offset: 0x30, count: 3 })).body;
  assert.deepStrictEqual([...Buffer.from(code.data, 'base64')], [0x75, 0x81, 0x5F]);

  // Names: a label, an SFR, a bit, a register, an SFR by the SFRs scope.
  for (const [expression, value] of [['count', '0030h'], ['put_char', '0064h'], ['SCON', '52h'], ['TR1', '1'],
                                     ['RI', '0'], ['dptr', '0000h'], ['C', '0'], ['PC', '0064h']])
    assert.strictEqual(await evaluate(dc, expression), value, expression);
  const sfrs = scopes.find((s) => s.name === 'SFRs').variablesReference;
  assert.strictEqual((await variable(dc, sfrs, 'TMOD')).value, '20h');

  // Steps: out of put_char, over a line, over ACALL, into get_char.
  await dc.setBreakpointsRequest({ source: { path: serialInc }, breakpoints: [] });
  await stoppedAt(dc, () => dc.stepOutRequest({ threadId: 1 }), 'step', echo, 17);
  await stoppedAt(dc, () => dc.nextRequest({ threadId: 1 }), 'step', echo, 18);
  await stoppedAt(dc, () => dc.nextRequest({ threadId: 1 }), 'step', echo, 19);
  const inside = await stoppedAt(dc, () => dc.stepInRequest({ threadId: 1 }), 'step', serialInc, 25);
  const listing = (await dc.disassembleRequest({ memoryReference: inside.instructionPointerReference,
                                                 instructionOffset: -1, instructionCount: 3 })).body.instructions;
  assert.deepStrictEqual(listing.map((i) => [i.address, i.instruction, i.line, i.symbol]),
                         [['0x006F', 'RET', 21, undefined], ['0x0070', 'JNB 98h,0070h', 25, 'get_char'],
                          ['0x0073', 'CLR 98h', 26, undefined]]);

  // To the end: the echo of "ab", then the halt.
  const [exited] = await Promise.all([dc.waitForEvent('exited'), dc.waitForEvent('terminated'),
                                      dc.continueRequest({ threadId: 1 })]);
  assert.strictEqual(exited.body.exitCode, 0);
  assert.strictEqual(output, 'Hiab');
}));

test('examples/hello.a51 runs to its end as tarnel-sim runs it; board.inc has no instruction to stop at', () => session(async (dc) => {
  let output = '';
  dc.on('output', (e) => { if (e.body.category === 'stdout') output += e.body.output; });
  const hello = path.join(examples, 'hello.a51');
  await launched(dc, { program: hello });
  const set = (await dc.setBreakpointsRequest({ source: { path: path.join(examples, 'board.inc') },
                                                breakpoints: [{ line: 5 }] })).body.breakpoints;
  assert.deepStrictEqual(set.map((b) => b.verified), [false]);
  const other = (await dc.setBreakpointsRequest({ source: { path: '/nowhere/else.a51' }, breakpoints: [{ line: 1 }] })).body;
  assert.strictEqual(other.breakpoints[0].verified, false);
  await Promise.all([dc.waitForEvent('exited'), dc.configurationDoneRequest()]);
  const native = cp.execFileSync(simulator, [hello], { cwd: examples, stdio: ['ignore', 'pipe', 'ignore'] }).toString('latin1');
  assert.ok(native.length > 100);
  assert.strictEqual(output, native);
}));

test('pause stops a program that waits for ever, and continue goes on from there', () => session(async (dc) => {
  await launched(dc, { program: echo });
  await dc.configurationDoneRequest();
  await new Promise((resolve) => setTimeout(resolve, 200));
  const busy = await dc.continueRequest({ threadId: 1 }).then(() => 'accepted', (e) => e.message);
  assert.match(busy, /running/);
  await stoppedAt(dc, () => dc.pauseRequest({ threadId: 1 }), 'pause', serialInc, 25);
  await dc.continueRequest({ threadId: 1 });
  await stoppedAt(dc, () => dc.pauseRequest({ threadId: 1 }), 'pause', serialInc, 25);

}));

test('stop on entry, opcode A5h as an exception, restart after the source changed', () => session(async (dc) => {
  const prog = source('        ORG 0\n        NOP\n        INC A\n        DB 0A5h\n');
  await launched(dc, { program: prog, stopOnEntry: true, chip: '8051', clock: 12000000 });
  await stoppedAt(dc, () => dc.configurationDoneRequest(), 'entry', prog, 2);
  const [stopped] = await Promise.all([dc.waitForEvent('stopped'), dc.continueRequest({ threadId: 1 })]);
  assert.strictEqual(stopped.body.reason, 'exception');
  assert.match(stopped.body.description, /A5h at 0002h/);
  assert.strictEqual(await evaluate(dc, 'A'), '01h');
  const bad = await dc.evaluateRequest({ expression: '@80h' }).then(() => 'accepted', (e) => e.message);
  assert.match(bad, /8051 has no internal RAM/);
  const set = await dc.setBreakpointsRequest({ source: { path: prog }, breakpoints: [{ line: 3 }] });
  assert.deepStrictEqual(set.body.breakpoints.map((b) => [b.verified, b.line]), [[true, 3]]);
  // The source changes under the session: restart assembles it again and says where the breakpoint went.
  fs.writeFileSync(prog, '        ORG 0\n        NOP\n\n        INC A\n        DB 0A5h\n');
  const [changed] = await Promise.all([dc.waitForEvent('breakpoint'),
                                       stoppedAt(dc, () => dc.customRequest('restart', {}), 'entry', prog, 2)]);
  assert.deepStrictEqual([changed.body.reason, changed.body.breakpoint.verified, changed.body.breakpoint.line],
                         ['changed', true, 4]);
  assert.strictEqual(await evaluate(dc, 'A'), '00h');
  await stoppedAt(dc, () => dc.continueRequest({ threadId: 1 }), 'breakpoint', prog, 4);
  await dc.terminateRequest({});
}));

test('requests out of order, unknown, or with bad arguments get an error response', () => session(async (dc) => {
  const failure = (promise) => promise.then(() => 'accepted', (e) => e.message);
  assert.match(await failure(dc.launchRequest({ program: echo })), /must be 'initialize'/);
  await dc.initializeRequest();
  assert.match(await failure(dc.initializeRequest()), /already/);
  assert.match(await failure(dc.nextRequest({ threadId: 1 })), /not stopped/);
  assert.match(await failure(dc.setBreakpointsRequest({ source: { path: echo }, breakpoints: [] })), /after 'launch'/);
  assert.match(await failure(dc.customRequest('frobnicate')), /unknown command 'frobnicate'/);
  const broken = source('        ORG 0\n        MOVX Q,#1\n');
  const cases = [
    [{}, /needs "program"/],
    [{ program: echo, chip: '8053' }, /8051 or 8052/],
    [{ program: echo, clock: 0 }, /clock/],
    [{ program: echo, clock: 'fast' }, /bad arguments/],
    [{ program: echo, serialIn: '\u20ac' }, /U\+00FF/],
    [{ program: '/nowhere/prog.a51' }, /can't open|cannot|open/i],
    [{ program: broken }, /prog\.a51 line 2 : syntax error/],
  ];
  for (const [args, message] of cases) assert.match(await failure(dc.launchRequest(args)), message, JSON.stringify(args));
  await Promise.all([dc.waitForEvent('initialized'), dc.launchRequest({ program: echo, stopOnEntry: true })]);
  assert.match(await failure(dc.launchRequest({ program: echo })), /once/);
  await dc.configurationDoneRequest();
  for (const [command, args, message] of [
    ['evaluate', { expression: 'nothing_here' }, /no register, SFR, bit, label or EQU/],
    ['evaluate', { expression: '@300h' }, /00h to 0FFh/],
    ['setVariable', { variablesReference: 1, name: 'A', value: 'lots' }, /not a number/],
    ['setVariable', { variablesReference: 1, name: 'A', value: '100h' }, /at most 0FFh/],
    ['setVariable', { variablesReference: 4, name: 'P', value: '1' }, /parity/],
    ['variables', { variablesReference: 999 }, /no variables/],
    ['readMemory', { memoryReference: 'flash', count: 1 }, /no memory 'flash'/],
    ['writeMemory', { memoryReference: 'iram', offset: 255, data: 'AAAA' }, /past the end/],
    ['writeMemory', { memoryReference: 'iram', data: '!!' }, /not base64/],
    ['disassemble', { memoryReference: 'xram', instructionCount: 1 }, /code address/],
    ['pause', { threadId: 1 }, /not running/],
    ['stackTrace', { threadId: 1, levels: 'all' }, /bad arguments/],
  ])
    assert.match(await failure(dc.customRequest(command, args)), message, command);

}));

test('bytes that are no message get an error response and the adapter goes on', async () => {
  const child = cp.spawn(adapter, [], { stdio: ['pipe', 'pipe', 'inherit'] });
  const frame = (body) => `Content-Length: ${Buffer.byteLength(body)}\r\n\r\n${body}`;
  let received = '';
  child.stdout.on('data', (d) => { received += d.toString(); });
  // 'close', not 'exit': the last of standard output may come after the exit.
  const exited = new Promise((resolve) => child.on('close', (code) => resolve(code)));
  child.stdin.write('garbage without a header\r\n\r\n');
  child.stdin.write(frame('{not json'));
  child.stdin.write(frame('[1,2]'));
  child.stdin.write(frame('{"seq":1,"type":"event","command":"x"}'));
  child.stdin.write(frame(`{"seq":9,"type":"request","command":"launch","arguments":{"x":${'['.repeat(100000)}${']'.repeat(100000)}}}`));
  child.stdin.write(frame('{"seq":2,"type":"request","command":"initialize","arguments":[]}'));
  child.stdin.write(frame('{"seq":3,"type":"request","command":"initialize"}'));
  child.stdin.write(frame('{"seq":4,"type":"request","command":"disconnect"}'));
  assert.strictEqual(await exited, 0);
  const bodies = received.split(/Content-Length: \d+\r\n\r\n/).filter((b) => b).map((b) => JSON.parse(b));
  assert.deepStrictEqual(bodies.map((b) => [b.request_seq, b.success]),
                         [[0, false], [0, false], [0, false], [1, false], [0, false], [2, false], [3, true], [4, true]]);
});

test('the VS Code extension: its debugger starts the adapter through its wrapper and its launch configuration stops on entry', async () => {
  const editors = path.join(__dirname, '..', '..', '..', 'editors');
  const manifest = JSON.parse(fs.readFileSync(path.join(editors, 'package.json'), 'utf8'));
  const [debuggerEntry] = manifest.contributes.debuggers;
  assert.strictEqual(debuggerEntry.type, 'tarnel');
  assert.deepStrictEqual(Object.keys(debuggerEntry.configurationAttributes.launch.properties).sort(),
                         ['chip', 'clock', 'program', 'serialIn', 'stopOnEntry']);
  const [initial] = debuggerEntry.initialConfigurations;
  const dc = new DebugClient(path.join(editors, debuggerEntry.program), '--stdio', debuggerEntry.type,
                             { env: { ...process.env, TARNEL_DAP: adapter } });
  dc.defaultTimeout = 10000;
  await dc.start();
  try {
    await launched(dc, { ...initial, program: initial.program.replace('${file}', echo) });
    await stoppedAt(dc, () => dc.configurationDoneRequest(), 'entry', echo, 9);
  } finally {
    await dc.stop();
  }
});
