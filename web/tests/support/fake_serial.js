// A navigator.serial for the browser tests only, added before the page loads. Its
// one port relays bytes to the simulated device through the test process, by one
// of two bridges:
// - the bindings __serialBridgeOpen/Write/Close, and __serialBridgeFeed/Gone called
//   back into the page (the tests: nothing but the page's own requests on the
//   network);
// - a WebSocket to the test process (config.relayUrl; the benchmarks: a local
//   socket adds a fraction of a millisecond to each exchange, where a round trip
//   through the browser's debugging protocol adds several).
// It keeps the rules of the browser's Web Serial that the page must live with:
// - open() refuses a port that is open, and can be told to fail as a port held by
//   another program does ("Failed to open serial port.");
// - close() refuses while a stream of the port is locked;
// - received bytes beyond bufferSize that nobody has read are lost;
// - requestPort() needs a user gesture, and the chooser can be dismissed or the
//   permission refused;
// - when the device goes away, the read fails and `disconnect` fires;
// - a page from file:// gets nothing from getPorts().
// Never part of what ships: the packaging check looks for these names in dist/.
function installFakeSerial(config) {
    const kMaxBufferSize = 16 * 1024 * 1024;
    // turnaround: from the device's last bytes handed to the page to the page's next
    // write, the page's own share of each exchange (for the benchmarks).
    const record = {
        opens: [],
        requestsWithoutGesture: 0,
        dropped: 0,
        closesRefused: 0,
        turnaround: {times: [], lastFedAt: null},
    };
    window.__fakeSerialRecord = record;

    function fail(name, message) { return Promise.reject(new DOMException(message, name)); }

    // From page_base64.js, added before this script.
    const {toBase64, fromBase64} = window.__fakeBase64;

    class FakeSerialPort extends EventTarget {
        constructor(serial, id) {
            super();
            this.serial = serial;
            this.id = id;
            this.state = 'closed';  // closed, opening, open
            this.gone = false;
            this.readableStream = null;
            this.writableStream = null;
            this.readController = null;
            this.bufferSize = 0;
        }

        getInfo() { return {usbVendorId: config.usbVendorId, usbProductId: config.usbProductId}; }

        get readable() {
            if (this.state !== 'open') {
                return null;
            }
            if (this.readableStream === null) {
                this.readableStream = this.makeReadable();
            }
            return this.readableStream;
        }

        get writable() {
            if (this.state !== 'open') {
                return null;
            }
            if (this.writableStream === null) {
                this.writableStream = this.makeWritable();
            }
            return this.writableStream;
        }

        async open(options) {
            if (this.state !== 'closed') {
                return fail('InvalidStateError', 'The port is already open.');
            }
            const bufferSize = options.bufferSize === undefined ? 255 : options.bufferSize;
            if (!(options.baudRate > 0) || bufferSize <= 0 || bufferSize > kMaxBufferSize) {
                throw new TypeError(
                    'Failed to execute \'open\' on \'SerialPort\': invalid options.');
            }
            if (this.gone || config.refuseOpen) {
                return fail('NetworkError', 'Failed to open serial port.');
            }
            this.state = 'opening';
            const opened = await bridge.open(this.id, options.baudRate);
            if (!opened) {
                this.state = 'closed';
                return fail('NetworkError', 'Failed to open serial port.');
            }
            record.opens.push({
                baudRate: options.baudRate,
                dataBits: options.dataBits === undefined ? 8 : options.dataBits,
                stopBits: options.stopBits === undefined ? 1 : options.stopBits,
                parity: options.parity === undefined ? 'none' : options.parity,
                flowControl: options.flowControl === undefined ? 'none' : options.flowControl,
                bufferSize,
            });
            this.bufferSize = bufferSize;
            this.state = 'open';
        }

        async close() {
            if (this.state !== 'open') {
                return fail('InvalidStateError', 'The port is already closed.');
            }
            const locked = (this.readableStream !== null && this.readableStream.locked) ||
                (this.writableStream !== null && this.writableStream.locked);
            if (locked) {
                record.closesRefused += 1;
                throw new TypeError(
                    'Failed to execute \'close\' on \'SerialPort\': Cannot cancel a locked stream',
                );
            }
            this.state = 'closed';
            if (this.readableStream !== null) {
                this.readableStream.cancel().catch(() => {});
            }
            this.readableStream = null;
            this.writableStream = null;
            this.readController = null;
            await bridge.close(this.id);
        }

        makeReadable() {
            const port = this;
            return new ReadableStream(
                {
                    start(controller) { port.readController = controller; },
                    cancel() {
                        // Cancelling throws away what was buffered; the next read gets a new
                        // stream.
                        port.readController = null;
                        port.readableStream = null;
                    },
                },
                new ByteLengthQueuingStrategy({highWaterMark: this.bufferSize}),
            );
        }

        makeWritable() {
            const port = this;
            return new WritableStream({
                async write(chunk) {
                    if (port.gone) {
                        throw new DOMException('The device has been lost.', 'NetworkError');
                    }
                    const bytes = chunk instanceof Uint8Array ? chunk : new Uint8Array(chunk);
                    const turnaround = record.turnaround;
                    if (turnaround.lastFedAt !== null) {
                        turnaround.times.push(performance.now() - turnaround.lastFedAt);
                        turnaround.lastFedAt = null;
                    }
                    const written = await bridge.write(port.id, bytes);
                    if (!written) {
                        throw new DOMException('Failed to write.', 'NetworkError');
                    }
                },
            });
        }

        // From the test process: bytes the device sent.
        feed(bytes) {
            const controller = this.readController;
            if (this.state !== 'open' || controller === null) {
                record.dropped += bytes.length;
                return;
            }
            // Beyond bufferSize unread, the browser has nowhere to keep them.
            const room = Math.max(controller.desiredSize, 0);
            if (bytes.length > room) {
                record.dropped += bytes.length - room;
                bytes = bytes.subarray(0, room);
            }
            if (bytes.length > 0) {
                controller.enqueue(bytes);
                record.turnaround.lastFedAt = performance.now();
            }
        }

        // From the test process: the device went away.
        lose() {
            this.gone = true;
            if (this.readController !== null) {
                this.readController.error(
                    new DOMException('The device has been lost.', 'NetworkError'));
            }
            this.readController = null;
            this.readableStream = null;
            this.writableStream = null;
            this.state = 'closed';
            const event = new Event('disconnect', {bubbles: true});
            // Dispatched at navigator.serial as the port's event bubbling up to it.
            Object.defineProperty(event, 'target', {get: () => this});
            this.serial.dispatchEvent(event);
        }
    }

    class FakeSerial extends EventTarget {
        constructor() {
            super();
            this.ports = [];
            this.granted = [];
        }

        async requestPort() {
            if (!navigator.userActivation.isActive) {
                record.requestsWithoutGesture += 1;
                return fail(
                    'SecurityError',
                    'Must be handling a user gesture to show a permission request.');
            }
            if (config.chooser === 'dismiss') {
                return fail('NotFoundError', 'No port selected by the user.');
            }
            if (config.chooser === 'deny') {
                // As Firefox refuses when its site permission for serial devices is declined.
                return fail('SecurityError', 'WebSerial access request was denied.');
            }
            let port = this.ports.find((p) => !p.gone);
            if (!port) {
                port = new FakeSerialPort(this, this.ports.length + 1);
                this.ports.push(port);
            }
            if (!this.granted.includes(port)) {
                this.granted.push(port);
            }
            return port;
        }

        async getPorts() {
            // A page from file:// keeps no permission for ports.
            if (location.protocol === 'file:') {
                return [];
            }
            return this.granted.filter((port) => !port.gone);
        }
    }

    const serial = new FakeSerial();
    const portById = (id) => serial.ports.find((p) => p.id === id);
    const deviceSent = (id, bytes) => {
        const port = portById(id);
        if (port) {
            port.feed(bytes);
        }
    };
    const deviceGone = (id) => {
        const port = portById(id);
        if (port && !port.gone) {
            port.lose();
        }
    };

    // The test process's bindings; bytes travel as base64 text.
    function bindingsBridge() {
        window.__serialBridgeFeed = (id, text) => deviceSent(id, fromBase64(text));
        window.__serialBridgeGone = deviceGone;
        return {
            open: (id, baud) => window.__serialBridgeOpen(id, baud),
            write: (id, bytes) => window.__serialBridgeWrite(id, toBase64(bytes)),
            close: (id) => window.__serialBridgeClose(id),
        };
    }

    // One WebSocket for each open of a port. The relay answers the open with
    // "open" (or closes the socket when the line cannot be opened) and each write
    // with "written" or "unwritten"; binary messages are the device's bytes, and
    // "gone" is the device going away.
    function socketBridge(url) {
        const sockets = new Map();
        return {
            open(id, baud) {
                return new Promise((resolve) => {
                    const socket = new WebSocket(url + '?baud=' + baud);
                    socket.binaryType = 'arraybuffer';
                    const writes = [];
                    let opened = false;
                    socket.onmessage = (event) => {
                        if (event.data instanceof ArrayBuffer) {
                            deviceSent(id, new Uint8Array(event.data));
                        } else if (event.data === 'open') {
                            opened = true;
                            sockets.set(id, {socket, writes});
                            resolve(true);
                        } else if (event.data === 'written' || event.data === 'unwritten') {
                            writes.shift()(event.data === 'written');
                        } else if (event.data === 'gone') {
                            deviceGone(id);
                        }
                    };
                    socket.onclose = () => {
                        sockets.delete(id);
                        writes.splice(0).forEach((done) => done(false));
                        if (!opened) {
                            resolve(false);
                        }
                    };
                });
            },
            write(id, bytes) {
                const entry = sockets.get(id);
                if (!entry) {
                    return Promise.resolve(false);
                }
                return new Promise((resolve) => {
                    entry.writes.push(resolve);
                    entry.socket.send(bytes);
                });
            },
            async close(id) {
                const entry = sockets.get(id);
                if (entry) {
                    sockets.delete(id);
                    entry.socket.close();
                }
            },
        };
    }

    const bridge = config.relayUrl ? socketBridge(config.relayUrl) : bindingsBridge();
    // The socket relay's own round trip: a byte sent and echoed, count times.
    window.__fakeSerialRelayRoundTrip = (count) => new Promise((resolve) => {
        const socket = new WebSocket(config.relayUrl + '?echo=1');
        socket.binaryType = 'arraybuffer';
        let left = count;
        let sentAt = 0;
        let totalMs = 0;
        const send = () => {
            sentAt = performance.now();
            socket.send(new Uint8Array([0x55]));
        };
        socket.onopen = send;
        socket.onmessage = () => {
            totalMs += performance.now() - sentAt;
            if (--left > 0) {
                send();
            } else {
                socket.close();
                resolve(totalMs / count);
            }
        };
    });
    if (config.withoutUsb) {
        delete Navigator.prototype.usb;
    }
    if (config.withoutSerial) {
        delete Navigator.prototype.serial;
        return;
    }
    Object.defineProperty(Navigator.prototype, 'serial', {
        configurable: true,
        get: () => serial,
    });
}

module.exports = {installFakeSerial};
