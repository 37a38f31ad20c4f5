// A USB serial adapter as the page's engine link sees a Web Serial port: open()
// with {baudRate, dataBits, stopBits, parity, flowControl, bufferSize}, readable and
// writable streams of bytes, close(), getInfo(). Every open runs the set-up of the
// adapter's family and programs the line speed, so a speed change (a close and an
// open, as over Web Serial) reprograms the chip.
//
// What WebUSB makes us do:
// - A pending bulk IN transfer cannot be cancelled; closing the device ends it.
// - A failed transfer, in or out, is the port going away: both streams fail and
//   the device is closed, as Web Serial does when a device is lost.
'use strict';

const kUsbDefaultReceiveSize = 8192;

class UsbSerialPort extends EventTarget {
    constructor(device) {
        super();
        this.device = device;
        this.family = usbSerialFamily(device);
        this.session = null;  // while open: {driver, readable, writable, their controllers, gone}
        this.opening = false;
        this.teardown = Promise.resolve();
    }

    // adapterFamily is null for an adapter the page has no driver for.
    getInfo() {
        return {
            usbVendorId: this.device.vendorId,
            usbProductId: this.device.productId,
            adapterFamily: this.family,
        };
    }

    get readable() { return this.session ? this.session.readable : null; }

    get writable() { return this.session ? this.session.writable : null; }

    async open(options) {
        if (this.session !== null || this.opening) {
            throw new DOMException('The port is already open.', 'InvalidStateError');
        }
        checkUsbLineOptions(options);
        if (this.family === null) {
            throw new DOMException(
                'No driver for the USB adapter ' +
                    usbIdsText(this.device.vendorId, this.device.productId) + '.',
                'NotSupportedError');
        }
        this.opening = true;
        try {
            await this.teardown;
            const driver = await this.claimAndSetUp(options.baudRate);
            this.session = this.startSession(
                driver, usbReceiveSize(options.bufferSize, driver.endpoints.inPacketSize));
        } finally {
            this.opening = false;
        }
    }

    async close() {
        const session = this.session;
        if (session === null) {
            await this.teardown;
            return;
        }
        if (session.readable.locked || session.writable.locked) {
            throw new TypeError('Cannot close a port while its streams are locked.');
        }
        session.gone = true;
        this.session = null;
        this.teardown = this.finish(session);
        await this.teardown;
    }

    // The device was unplugged (told by navigator.usb).
    deviceGone() {
        if (this.session !== null) {
            this.lose(this.session);
        }
        this.dispatchEvent(new Event('disconnect'));
    }

    // Inside.

    // Open the device, claim the interfaces of its family's driver, set the chip up
    // and program the speed; on a failure the device is closed again. What the
    // browser refuses passes on as it comes (NetworkError: the interface is held by
    // the system's driver or another tab; SecurityError: access refused).
    async claimAndSetUp(baud) {
        const device = this.device;
        await device.open();
        try {
            if (device.configuration === null) {
                await device.selectConfiguration(device.configurations[0].configurationValue);
            }
            const driver = usbSerialDriver(this.family, device);
            for (const number of driver.interfaces) {
                await device.claimInterface(number);
            }
            await driver.setUp();
            await driver.setSpeed(baud);
            return driver;
        } catch (error) {
            await this.release();
            throw usbSetUpFailure(error);
        }
    }

    startSession(driver, receiveSize) {
        const session = {
            driver,
            gone: false,
            cancelled: false,
            readController: null,
            writeController: null,
        };
        session.readable = new ReadableStream({
            start: (controller) => {
                session.readController = controller;
            },
            pull: () => this.receive(session, receiveSize),
            cancel: () => {
                session.cancelled = true;
            },
        });
        session.writable = new WritableStream({
            start: (controller) => {
                session.writeController = controller;
            },
            write: (chunk) => this.send(session, chunk),
        });
        return session;
    }

    // One bulk IN transfer after another until one carries data (an FTDI chip
    // sends its status alone every latency period).
    async receive(session, size) {
        for (;;) {
            let result;
            try {
                result = await this.device.transferIn(session.driver.endpoints.in, size);
            } catch (error) {
                this.lose(session);
                return;
            }
            if (session.gone || session.cancelled) {
                return;  // closed meanwhile: what came is for nobody
            }
            if (result.status !== 'ok') {
                this.lose(session);
                return;
            }
            const bytes =
                session.driver.received(result.data ? usbBytesOf(result.data) : new Uint8Array(0));
            if (bytes.length > 0) {
                session.readController.enqueue(bytes);
                return;
            }
        }
    }

    async send(session, chunk) {
        let result = null;
        try {
            result = await this.device.transferOut(session.driver.endpoints.out, chunk);
        } catch (error) {
            // Lost, as a failed status is.
        }
        if (result === null || result.status !== 'ok' || result.bytesWritten !== chunk.byteLength) {
            this.lose(session);
            throw usbLostError();
        }
    }

    lose(session) {
        if (session.gone) {
            return;
        }
        session.gone = true;
        if (this.session === session) {
            this.session = null;
        }
        const error = usbLostError();
        session.readController.error(error);
        session.writeController.error(error);
        this.teardown = this.release();
    }

    // Ends a session closed on purpose: the streams, the chip, then the device.
    async finish(session) {
        await session.readable.cancel().catch(() => {});
        await session.writable.close().catch(() => {});
        await session.driver.shutDown().catch(() => {});
        await this.release();
    }

    async release() {
        try {
            await this.device.close();
        } catch (error) {
            // Gone already, or never opened.
        }
    }
}

function usbLostError() { return new DOMException('The device has been lost.', 'NetworkError'); }

// What the browser said stays as it is (its name tells the user's fix); a driver's
// own failure (a chip that refuses its family's requests, an interface without
// bulk endpoints) is an adapter the page cannot drive.
function usbSetUpFailure(error) {
    if (error instanceof DOMException) {
        return error;
    }
    return new DOMException(
        'The USB adapter did not take its set-up: ' + String(error.message || error),
        'NotSupportedError');
}

// The adapters' lines here are 8N1 without flow control, which is all the page uses.
function checkUsbLineOptions(options) {
    const baud = options ? options.baudRate : undefined;
    if (!Number.isInteger(baud) || baud <= 0) {
        throw new TypeError('baudRate must be a positive whole number.');
    }
    const line = {dataBits: 8, stopBits: 1, parity: 'none', flowControl: 'none'};
    for (const key of Object.keys(line)) {
        if (options[key] !== undefined && options[key] !== line[key]) {
            throw new DOMException(
                'USB adapters run 8N1 without flow control here, not ' + key + ' ' + options[key] +
                    '.',
                'NotSupportedError');
        }
    }
}

// Whole packets, as many as the receive buffer holds.
function usbReceiveSize(bufferSize, packetSize) {
    const wanted = bufferSize || kUsbDefaultReceiveSize;
    return Math.max(packetSize, wanted - (wanted % packetSize));
}
