// A navigator.usb for the browser tests only, added before the page loads, with one
// USB serial adapter that behaves as its chip does: its descriptors, its answers to
// control reads, and its bulk pipes relayed to the simulated device through the test
// process's bindings:
// - __usbBridgeControl(request): every control transfer OUT, for the test process to
//   work out the line speed the chip now runs at and to set it on the line;
// - __usbBridgeWrite(base64) / __usbBridgeClose(): the bulk OUT bytes, the device
//   closed (its line ends with it);
// - __usbBridgeFeed(base64) / __usbBridgeUnplug(), called back: the device's bytes,
//   and the adapter pulled out.
// An FTDI chip holds what it received until a packet is full or its latency timer
// runs out, and starts every packet with two status bytes; with nothing to send it
// sends the status alone at each latency period. The timer counts from the chip's
// last packet to the host (its maker's note AN232B-04): the page keeps a bulk IN
// waiting at all times, so the timer here starts when that transfer is asked for,
// right after the last one ended, and bytes that arrive meanwhile do not restart it.
// It keeps WebUSB's rules that the page lives with: requestDevice() needs a user
// gesture and can be dismissed; transfers need the device open and bulk ones a
// claimed interface; a pending bulk IN ends when the device closes (AbortError) or
// goes away (NotFoundError); claimInterface() can be refused as when the system's
// driver or another tab holds the interface.
// Never part of what ships: the packaging check looks for these names in dist/.
function installFakeUsb(config) {
    // turnaround: from the device's bytes handed to the page to the page's next bulk
    // OUT transfer, the page's own share of each exchange (for the benchmarks).
    const record = {
        requestsWithoutGesture: 0,
        claims: 0,
        emptyPackets: 0,
        turnaround: {times: [], lastFedAt: null},
    };
    window.__fakeUsbRecord = record;
    const fail = (name, message) => new DOMException(message, name);

    // From page_base64.js, added before this script.
    const {toBase64, fromBase64} = window.__fakeBase64;

    const chip = config.chip;
    const ftdi = chip.family === 'ftdi';
    const kFtdiStatus = [0x01, 0x60];

    class FakeChip {
        constructor() {
            this.vendorId = chip.vendorId;
            this.productId = chip.productId;
            this.deviceVersionMajor = chip.bcdDevice >> 8;
            this.deviceVersionMinor = (chip.bcdDevice >> 4) & 0xf;
            this.deviceVersionSubminor = chip.bcdDevice & 0xf;
            this.deviceClass = chip.deviceClass || 0;
            this.serialNumber = 'A1';
            this.productName = chip.name;
            this.configurations = [{configurationValue: 1, interfaces: chip.interfaces}];
            this.configuration = null;
            this.opened = false;
            this.gone = false;
            this.pendingIn = null;  // {resolve, reject, length}
            this.received = [];     // bytes from the device not yet passed on
            this.latencyMs = 16;    // an FTDI chip's timer until the page sets it
            this.holdTimer = null;
        }

        async open() {
            this.check();
            this.opened = true;
        }

        async close() {
            this.check();
            this.opened = false;
            this.configuration = null;
            for (const one of chip.interfaces) {
                one.claimed = false;
            }
            this.endPending(fail('AbortError', 'The transfer was cancelled.'));
            this.received = [];
            await window.__usbBridgeClose();
        }

        async selectConfiguration(value) {
            this.checkOpen();
            this.configuration = this.configurations.find((c) => c.configurationValue === value);
        }

        async claimInterface(number) {
            this.checkOpen();
            record.claims += 1;
            if (config.interfaceHeld) {
                throw fail('NetworkError', 'Unable to claim interface.');
            }
            this.configuration.interfaces.find((i) => i.interfaceNumber === number).claimed = true;
        }

        async controlTransferOut(setup, data) {
            this.checkOpen();
            const bytes = data ? Array.from(new Uint8Array(
                data.buffer || data, data.byteOffset || 0, data.byteLength)) : [];
            if (ftdi && setup.requestType === 'vendor' && setup.request === 0x09) {
                this.latencyMs = setup.value & 0xff;
            }
            await window.__usbBridgeControl([
                'out', setup.requestType, setup.recipient, setup.request, setup.value,
                setup.index, bytes,
            ]);
            return {status: 'ok', bytesWritten: bytes.length};
        }

        async controlTransferIn(setup, length) {
            this.checkOpen();
            const answer = (chip.answers || []).find(
                (a) => a.request === setup.request &&
                    (a.value === undefined || a.value === setup.value));
            const bytes = new Uint8Array(length);
            if (answer) {
                bytes.set(answer.data.slice(0, length));
            }
            return {status: 'ok', data: new DataView(bytes.buffer)};
        }

        async transferOut(endpointNumber, data) {
            this.checkBulk(endpointNumber, 'out');
            const bytes =
                new Uint8Array(data.buffer || data, data.byteOffset || 0, data.byteLength);
            const turnaround = record.turnaround;
            if (turnaround.lastFedAt !== null) {
                turnaround.times.push(performance.now() - turnaround.lastFedAt);
                turnaround.lastFedAt = null;
            }
            if (!(await window.__usbBridgeWrite(toBase64(bytes)))) {
                throw fail('NetworkError', 'A transfer error has occurred.');
            }
            return {status: 'ok', bytesWritten: bytes.length};
        }

        transferIn(endpointNumber, length) {
            try {
                this.checkBulk(endpointNumber, 'in');
            } catch (error) {
                return Promise.reject(error);
            }
            return new Promise((resolve, reject) => {
                this.pendingIn = {resolve, reject, length};
                this.pass();
            });
        }

        // The test's side.

        feed(bytes) {
            if (!this.opened) {
                return;
            }
            this.received.push(...bytes);
            this.pass();
        }

        unplug() {
            this.gone = true;
            this.opened = false;
            this.endPending(fail('NotFoundError', 'The device was disconnected.'));
        }

        // Inside.

        // Hands what the chip has to the waiting bulk IN transfer, as the chip would.
        pass() {
            const pending = this.pendingIn;
            if (pending === null) {
                return;
            }
            if (!ftdi) {
                if (this.received.length > 0) {
                    this.finishIn(this.received.splice(0, pending.length));
                }
                return;
            }
            const payload = chip.packetSize - kFtdiStatus.length;
            if (this.received.length >= payload) {
                this.finishIn(this.ftdiPackets(pending.length));
            } else if (this.holdTimer === null) {
                // Held until the latency timer runs out; then sent, or the status alone.
                this.holdTimer = setTimeout(() => {
                    this.holdTimer = null;
                    if (this.pendingIn !== null) {
                        this.finishIn(this.ftdiPackets(this.pendingIn.length));
                    }
                }, Math.max(this.latencyMs, 1));
            }
        }

        // Whole packets, each with its status bytes, up to length; a short packet ends
        // the transfer.
        ftdiPackets(length) {
            const payload = chip.packetSize - kFtdiStatus.length;
            const out = [];
            do {
                const piece = this.received.splice(0, payload);
                out.push(...kFtdiStatus, ...piece);
                if (piece.length === 0) {
                    record.emptyPackets += 1;
                }
                if (piece.length < payload) {
                    break;
                }
            } while (out.length + chip.packetSize <= length && this.received.length > 0);
            return out;
        }

        finishIn(bytes) {
            const pending = this.pendingIn;
            this.pendingIn = null;
            clearTimeout(this.holdTimer);
            this.holdTimer = null;
            pending.resolve({status: 'ok', data: new DataView(new Uint8Array(bytes).buffer)});
            if (bytes.length > (ftdi ? kFtdiStatus.length : 0)) {
                record.turnaround.lastFedAt = performance.now();
            }
        }

        endPending(error) {
            const pending = this.pendingIn;
            this.pendingIn = null;
            clearTimeout(this.holdTimer);
            this.holdTimer = null;
            if (pending !== null) {
                pending.reject(error);
            }
        }

        check() {
            if (this.gone) {
                throw fail('NotFoundError', 'The device was disconnected.');
            }
        }

        checkOpen() {
            this.check();
            if (!this.opened) {
                throw fail('InvalidStateError', 'The device must be opened first.');
            }
        }

        checkBulk(endpointNumber, direction) {
            this.checkOpen();
            const owner = this.configuration.interfaces.find((i) => i.alternate.endpoints.some(
                (e) => e.endpointNumber === endpointNumber && e.direction === direction &&
                    e.type === 'bulk'));
            if (!owner || !owner.claimed) {
                throw fail(
                    'NotFoundError', 'The specified endpoint is not part of a claimed interface.');
            }
        }
    }

    class FakeUsb extends EventTarget {
        constructor() {
            super();
            this.device = new FakeChip();
            this.granted = [];
        }

        async requestDevice(options) {
            if (!navigator.userActivation.isActive) {
                record.requestsWithoutGesture += 1;
                throw fail(
                    'SecurityError',
                    'Must be handling a user gesture to show a permission request.');
            }
            const offered = options.filters.some(
                (f) => (f.vendorId === undefined || f.vendorId === chip.vendorId) &&
                    (f.classCode === undefined ||
                     chip.interfaces.some((i) => i.alternate.interfaceClass === f.classCode)));
            if (config.chooser === 'dismiss' || !offered || this.device.gone) {
                throw fail('NotFoundError', 'No device selected.');
            }
            if (!this.granted.includes(this.device)) {
                this.granted.push(this.device);
            }
            return this.device;
        }

        async getDevices() {
            return this.granted.filter((d) => !d.gone);
        }
    }

    const usb = new FakeUsb();
    window.__usbBridgeFeed = (text) => usb.device.feed(fromBase64(text));
    window.__usbBridgeUnplug = () => {
        usb.device.unplug();
        const event = new Event('disconnect');
        event.device = usb.device;
        usb.dispatchEvent(event);
    };
    Object.defineProperty(Navigator.prototype, 'usb', {configurable: true, get: () => usb});
    if (config.withoutSerial) {
        delete Navigator.prototype.serial;
    }
}

module.exports = {installFakeUsb};
