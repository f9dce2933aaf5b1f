#!/usr/bin/env bash
# Writes fuzz_dap's seed corpus into folder $1: sessions of requests, one
# JSON body a line (the harness runs them after its own launch), and one
# input of raw frames.
set -euo pipefail
out=$1
mkdir -p "$out"
req() { printf '{"seq":%d,"type":"request","command":"%s","arguments":%s}\n' "$1" "$2" "$3"; }
{
  req 4 stackTrace '{"threadId":1}'
  req 5 scopes '{"frameId":1}'
  req 6 variables '{"variablesReference":1}'
  req 7 setVariable '{"variablesReference":1,"name":"A","value":"5Fh"}'
  req 8 next '{"threadId":1}'
  req 9 stepIn '{"threadId":1}'
  req 10 stepOut '{"threadId":1}'
  req 11 pause '{"threadId":1}'
  req 12 evaluate '{"expression":"@30h"}'
} >"$out/steps"
{
  req 4 readMemory '{"memoryReference":"iram","offset":0,"count":16}'
  req 5 writeMemory '{"memoryReference":"xram","offset":65535,"data":"AAE="}'
  req 6 disassemble '{"memoryReference":"0x0000","instructionOffset":-3,"instructionCount":8}'
  req 7 evaluate '{"expression":"VALUE"}'
  req 8 evaluate '{"expression":"SCON"}'
} >"$out/memory"
{
  req 4 setBreakpoints "{\"source\":{\"path\":\"x.a51\"},\"breakpoints\":[{\"line\":3}]}"
  req 5 continue '{"threadId":1}'
  req 6 pause '{"threadId":1}'
  req 7 restart '{}'
  req 8 variables '{"variablesReference":20}'
  req 9 terminate '{}'
  req 10 disconnect '{}'
} >"$out/run"
body='{"seq":1,"type":"request","command":"initialize","arguments":{}}'
printf 'Content-Length: %d\r\n\r\n%sContent-Length: 2\r\n\r\n[]' "${#body}" "$body" >"$out/frames"
