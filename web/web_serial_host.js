// The serial port of the web page: the engine module's host, over Web Serial.
//
// What Web Serial makes us do:
// - bufferSize of at least 8192: the default of 255 drops received bytes silently
//   when the page is busy for a moment.
// - One reader loop for as long as a port is open: cancelling a reader throws away
//   whatever it had buffered.
// - A speed change closes the port and opens it again at the new speed.
// - The `disconnect` event and a failed read both mean the device went away.
// - After the device restarts, its old port object may be dead and a new one sits
//   in getPorts(). A page opened from file:// gets nothing from getPorts(): it
//   keeps the object it has and asks the user again only when that one is gone.
'use strict';

const kReceiveBufferSize = 8192;

class WebSerialHost {
    // serial: navigator.serial. events: { received(bytes), lost(reason) }.
    constructor(serial, events) {
        this.serial = serial;
        this.events = events;
        this.chosen = null;       // the port the user picked in the browser's chooser
        this.chooserRefusal = '';  // why the last chooser gave no port (a DOMException name)
        this.chosenGone = false;  // its device went away since
        this.open = null;         // { port, reader, loop } while a port is open
        this.writes = Promise.resolve(true);
        serial.addEventListener('disconnect', (event) => this.onDisconnect(event.target));
        serial.addEventListener('connect', (event) => this.onConnect(event.target));
    }

    // From the Connect click only: the browser lets a page ask for a port only in
    // answer to a user gesture. False when the user dismissed the chooser.
    async choosePort() {
        try {
            this.chosen = await this.serial.requestPort();
            this.chosenGone = false;
            this.chooserRefusal = '';
            return true;
        } catch (error) {
            this.chooserRefusal = String((error && error.name) || error);
            return false;
        }
    }

    chosenPortInfo() { return this.chosen ? this.chosen.getInfo() : null; }

    // The engine's calls.

    async openPort(baud) {
        const port = await this.usablePort();
        if (port === null) {
            // The browser said nothing: the failure's kind is all there is to tell.
            return {ok: false, failure: 'not-found', error: ''};
        }
        try {
            await port.open({
                baudRate: baud,
                dataBits: 8,
                stopBits: 1,
                parity: 'none',
                flowControl: 'none',
                bufferSize: kReceiveBufferSize,
            });
        } catch (error) {
            return {ok: false, failure: failureKind(error), error: String(error.message || error)};
        }
        this.startReading(port);
        return {ok: true, failure: '', error: ''};
    }

    async setSpeed(baud) {
        await this.close();
        return (await this.openPort(baud)).ok;
    }

    write(bytes) {
        // Writes go out one after the other: a stream takes one writer at a time.
        const copy = new Uint8Array(bytes);
        this.writes = this.writes.then(() => this.writeNow(copy));
        return this.writes;
    }

    async close() {
        const open = this.open;
        if (open === null) {
            return;
        }
        // What was written leaves before the port closes.
        await this.writes;
        this.open = null;
        try {
            await open.reader.cancel();
        } catch (error) {
            // The stream has already failed; the loop ends by itself.
        }
        await open.loop;
        try {
            await open.port.close();
        } catch (error) {
            // A port whose device went away may refuse; it is closed for us either way.
        }
    }

    // Inside.

    async writeNow(bytes) {
        const port = this.open ? this.open.port : null;
        if (port === null || port.writable === null) {
            return false;
        }
        const writer = port.writable.getWriter();
        try {
            await writer.write(bytes);
            return true;
        } catch (error) {
            return false;
        } finally {
            writer.releaseLock();
        }
    }

    startReading(port) {
        const reader = port.readable.getReader();
        const open = {port, reader, loop: null};
        open.loop = this.readLoop(open);
        this.open = open;
    }

    async readLoop(open) {
        try {
            for (;;) {
                const {value, done} = await open.reader.read();
                if (done) {
                    break;  // cancelled by close()
                }
                if (value && value.length > 0) {
                    this.events.received(value);
                }
            }
        } catch (error) {
            this.portWentAway(open, 'read failed: ' + String(error.message || error));
        } finally {
            open.reader.releaseLock();
        }
    }

    portWentAway(open, reason) {
        if (this.open !== open) {
            return;  // closed on purpose already
        }
        this.open = null;
        if (open.port === this.chosen) {
            this.chosenGone = true;
        }
        open.port.close().catch(() => {});
        this.events.lost(reason);
    }

    onDisconnect(port) {
        if (port === this.chosen) {
            this.chosenGone = true;
        }
        if (this.open && this.open.port === port) {
            const open = this.open;
            open.reader.cancel().catch(() => {});
            this.portWentAway(open, 'the device was disconnected');
        }
    }

    onConnect(port) {
        // The device came back (after a restart it is a new object with the same ids).
        if (this.chosenGone && sameDevice(port, this.chosen)) {
            this.chosen = port;
            this.chosenGone = false;
        }
    }

    // The chosen port, or the same device's port object from getPorts() when the
    // chosen one has gone; null when the device is nowhere.
    async usablePort() {
        if (this.chosen === null) {
            return null;
        }
        if (!this.chosenGone) {
            return this.chosen;
        }
        let granted = [];
        try {
            granted = await this.serial.getPorts();
        } catch (error) {
            granted = [];
        }
        const again = granted.find((port) => port !== this.chosen && sameDevice(port, this.chosen));
        if (again) {
            this.chosen = again;
            this.chosenGone = false;
            return again;
        }
        // From file:// the list is empty: the old object is all there is, try it.
        return granted.length === 0 ? this.chosen : null;
    }
}

function sameDevice(a, b) {
    if (!a || !b) {
        return false;
    }
    const x = a.getInfo();
    const y = b.getInfo();
    return (
        x.usbVendorId !== undefined && x.usbVendorId === y.usbVendorId &&
        x.usbProductId === y.usbProductId);
}

// What a failed open() means for the user. Chromium says "Failed to open serial
// port." (NetworkError) both when another program holds the port and when the
// system refuses it; the engine gives the fixes for both.
function failureKind(error) {
    switch (error && error.name) {
        case 'NotFoundError':
            return 'not-found';
        case 'SecurityError':
        case 'NotAllowedError':
            return 'permission-denied';
        case 'InvalidStateError':
        case 'NetworkError':
            return 'in-use';
        default:
            return 'other';
    }
}
