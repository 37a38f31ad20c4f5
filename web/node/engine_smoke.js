'use strict';
// The engine module under Node, without a browser: a firmware upload to the
// simulated device on a pseudo-terminal, driven through the module's page API as
// the page drives it, and the device's content compared with what it must hold.
//
// node engine_smoke.js TOOL MODULE WORKDIR
//   TOOL    the native solvane-upload (simulate, make-sample)
//   MODULE  build/web/solvane_engine.js (its .wasm beside it)
const fs = require('fs');
const path = require('path');
const {spawn, execFileSync} = require('child_process');
const {PtyPort} = require('./pty_port');

const [tool, modulePath, workdir] = process.argv.slice(2);
// A bound on the whole run, so that a fault ends it instead of hanging it.
const kRunLimitMs = 60000;

function fail(message) {
  console.error('FAIL: ' + message);
  process.exit(1);
}

function startDevice(recordFolder) {
  const device = spawn(tool, ['simulate', '--record', recordFolder],
                       {stdio: ['ignore', 'pipe', 'inherit']});
  return new Promise((resolve, reject) => {
    let out = '';
    device.stdout.on('data', (chunk) => {
      out += chunk;
      const line = out.indexOf('\n');
      if (line >= 0) resolve({device, ptyPath: out.slice(0, line).trim()});
    });
    device.on('exit', (code) => reject(new Error('the simulated device ended: ' + code)));
  });
}

function stopDevice(device) {
  return new Promise((resolve) => {
    device.on('exit', (code) => resolve(code));
    device.kill('SIGINT');
  });
}

async function main() {
  fs.rmSync(workdir, {recursive: true, force: true});
  fs.mkdirSync(workdir, {recursive: true});
  const image = path.join(workdir, 'quenda-sample.bin');
  const expected = path.join(workdir, 'expected');
  const received = path.join(workdir, 'received');
  execFileSync(tool, ['make-sample', image, '--expected', expected]);

  const {device, ptyPath} = await startDevice(received);
  const port = new PtyPort(ptyPath);
  const states = [];
  let waiter = null;
  const host = {
    openPort: (baud) => port.openPort(baud),
    setSpeed: (baud) => port.setSpeed(baud),
    write: (bytes) => port.write(bytes),
    close: () => port.close(),
    showWindow: (state) => {
      states.push(state);
      if (waiter && waiter.test(state)) {
        waiter.resolve(state);
        waiter = null;
      }
    },
  };
  const untilState = (test, what) => new Promise((resolve, reject) => {
    const last = states[states.length - 1];
    if (last && test(last)) return resolve(last);
    waiter = {test, resolve};
    setTimeout(() => reject(new Error('no ' + what + '; last state: ' +
                                      JSON.stringify(states[states.length - 1]))), kRunLimitMs);
  });

  const createSolvaneEngine = require(path.resolve(modulePath));
  const wasmBinary = fs.readFileSync(path.resolve(modulePath).replace(/\.js$/, '.wasm'));
  const engine = await createSolvaneEngine({host, wasmBinary});
  port.onBytes = (bytes) => engine.received(bytes);
  const ticker = setInterval(() => engine.tick(), 200);

  const texts = engine.texts();
  if (texts.headings.length !== 4 || !texts.connectButton) fail('texts: ' + JSON.stringify(texts));

  await engine.chooseFile('quenda-sample.bin', fs.readFileSync(image));
  const chosen = await untilState((s) => s.step === 2, 'step 2');
  console.log('step 1: ' + chosen.fileStatus);
  const started = Date.now();
  engine.connect(false);
  const ready = await untilState((s) => s.step === 3 || s.connectionStatus.startsWith('Error'),
                                 'answer to connect');
  console.log('step 2: ' + ready.connectionStatus);
  if (ready.step !== 3) fail('not ready: ' + JSON.stringify(ready));
  engine.upload();
  const done = await untilState((s) => s.step === 4 || (!s.uploadRunning && s.uploadStatus.startsWith('Error')),
                                'end of the upload');
  console.log('step 3: ' + done.uploadStatus + ' (' + done.progress.done + '/' + done.progress.total +
              ', ' + (Date.now() - started) + ' ms from connect)');
  if (done.step !== 4) fail('upload did not finish: ' + JSON.stringify(done));
  await engine.finish();
  console.log('step 4: ' + states[states.length - 1].connectionStatus);
  clearInterval(ticker);

  const code = await stopDevice(device);
  if (code !== 0) fail('the simulated device ended with ' + code);
  console.log('port opened or set at: ' + port.opens.join(', ') + '; bytes written: ' + port.written);
  for (const name of ['stream.bin', 'records.txt']) {
    const want = fs.readFileSync(path.join(expected, name));
    const got = fs.readFileSync(path.join(received, name));
    if (!want.equals(got)) fail(name + ' differs from what the device must hold');
  }
  if (!port.opens.includes(115200)) fail('the device was not followed to 115200');
  console.log('PASS: the device holds the image byte for byte');
  process.exit(0);
}

main().catch((error) => fail(error.stack || String(error)));
