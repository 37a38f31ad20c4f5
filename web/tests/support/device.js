// The simulated device of the native build on a pseudo-terminal, and the relay
// between it and the page's test-only serial port. The relay sets the line speed
// of the pseudo-terminal whenever the page opens the port, so that frames sent at
// a speed the device is not at go unheard, as on a real line.
'use strict';

const {spawn, execFileSync} = require('child_process');
const fs = require('fs');
const path = require('path');
const tty = require('tty');
const {WebSocketServer} = require('ws');

const root = path.resolve(__dirname, '../../..');
const nativeBuild = process.env.SOLVANE_NATIVE_BUILD || path.join(root, 'build/native');
const uploader = path.join(nativeBuild, 'solvane-upload');

// `solvane-upload simulate --pace ARGS --record FOLDER`; resolves once its path is known.
function startDevice(args, recordFolder) {
    const child = spawn(uploader, ['simulate', '--pace', ...args, '--record', recordFolder], {
        stdio: ['ignore', 'pipe', 'pipe'],
    });
    let stderr = '';
    child.stderr.on('data', (chunk) => (stderr += chunk));
    const exited = new Promise((resolve) => child.on('exit', (code) => resolve(code)));
    return new Promise((resolve, reject) => {
        let out = '';
        child.stdout.on('data', (chunk) => {
            out += chunk;
            const newline = out.indexOf('\n');
            if (newline >= 0) {
                resolve({
                    path: out.slice(0, newline),
                    // Ends the device; it writes what it received into the record folder.
                    async stop() {
                        child.kill('SIGINT');
                        const code = await exited;
                        if (code !== 0) {
                            throw new Error(
                                'the simulated device ended with ' + code + ': ' + stderr);
                        }
                    },
                });
            }
        });
        exited.then(
            (code) => reject(new Error('the simulated device ended (' + code + '): ' + stderr)));
    });
}

// One open of the pseudo-terminal for the page's port.
class PtyLine {
    constructor(devicePath, baud, events) {
        execFileSync('stty', ['-F', devicePath, String(baud)]);
        this.writeFd = fs.openSync(devicePath, fs.constants.O_WRONLY | fs.constants.O_NOCTTY);
        const readFd = fs.openSync(devicePath, fs.constants.O_RDONLY | fs.constants.O_NOCTTY);
        this.reader = new tty.ReadStream(readFd);
        this.closed = false;
        this.reader.on('data', (bytes) => events.data(bytes));
        const gone = () => {
            if (!this.closed) {
                this.close();
                events.gone();
            }
        };
        // The device hung up: reads fail (EIO) or end.
        this.reader.on('error', gone);
        this.reader.on('end', gone);
    }

    write(bytes) {
        return new Promise((resolve) => {
            fs.write(this.writeFd, bytes, (error) => resolve(!error));
        });
    }

    close() {
        if (this.closed) {
            return;
        }
        this.closed = true;
        this.reader.destroy();
        fs.closeSync(this.writeFd);
    }
}

// Connects the page's fake serial port to the device path. The page calls the
// bindings; bytes and the device's going away go back with page.evaluate.
async function relayPage(context, getDevicePath, log) {
    const lines = new Map();
    let page = null;
    const toPage = (fn, ...args) => {
        if (page) {
            page.evaluate(fn, args).catch(() => {});
        }
    };
    await context.exposeBinding('__serialBridgeOpen', (source, id, baud) => {
        page = source.page;
        try {
            const line = new PtyLine(getDevicePath(), baud, {
                data: (bytes) => toPage(
                    ([i, text]) => window.__serialBridgeFeed(i, text), id,
                    bytes.toString('base64')),
                gone: () => toPage(([i]) => window.__serialBridgeGone(i), id),
            });
            lines.set(id, line);
            log.opens.push(baud);
            return true;
        } catch (error) {
            return false;
        }
    });
    await context.exposeBinding('__serialBridgeWrite', async (source, id, text) => {
        const line = lines.get(id);
        return line ? line.write(Buffer.from(text, 'base64')) : false;
    });
    await context.exposeBinding('__serialBridgeClose', (source, id) => {
        const line = lines.get(id);
        if (line) {
            line.close();
            lines.delete(id);
        }
    });
    return () => {
        for (const line of lines.values()) {
            line.close();
        }
    };
}

// The same relay over a WebSocket on 127.0.0.1 (see fake_serial.js for what
// travels on it), for the benchmarks: resolves to {url, stop}.
function relaySocket(getDevicePath, log) {
    const server = new WebSocketServer({host: '127.0.0.1', port: 0});
    const lines = new Set();
    server.on('connection', (socket, request) => {
        const query = new URL(request.url, 'ws://127.0.0.1').searchParams;
        if (query.get('echo')) {
            // The relay's own round trip, measured by the page.
            socket.on('message', (bytes) => socket.send(bytes));
            return;
        }
        const baud = Number(query.get('baud'));
        let line;
        try {
            line = new PtyLine(getDevicePath(), baud, {
                data: (bytes) => socket.send(bytes),
                gone: () => socket.send('gone'),
            });
        } catch (error) {
            socket.close();
            return;
        }
        lines.add(line);
        log.opens.push(baud);
        // Writes are answered in order: the page waits for each before the next.
        let writing = Promise.resolve();
        socket.on('message', (bytes) => {
            writing = writing.then(async () => {
                const written = await line.write(bytes);
                socket.send(written ? 'written' : 'unwritten');
            });
        });
        socket.on('close', () => {
            line.close();
            lines.delete(line);
        });
        socket.send('open');
    });
    return new Promise((resolve) => {
        server.on('listening', () => {
            resolve({
                url: 'ws://127.0.0.1:' + server.address().port + '/',
                stop() {
                    for (const line of lines) {
                        line.close();
                    }
                    server.close();
                },
            });
        });
    });
}

module.exports = {
    PtyLine,
    startDevice,
    relayPage,
    relaySocket,
    root,
    nativeBuild
};
