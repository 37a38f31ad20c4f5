// Silicon Labs CP210x (CP2102/CP2102N/CP2104, CP2105, CP2108), from Silicon Labs'
// AN571: vendor requests to the interface (index = interface number).
'use strict';

const kCp210xRequest = {
    interfaceEnable: 0x00,
    setLineControl: 0x03,
    setModemHandshake: 0x07,
    setFlow: 0x13,
    setBaudRate: 0x1e,
};
// Line control: bits 0-3 stop bits (0: one), 4-7 parity (0: none), 8-15 word length.
const kCp210xLine8N1 = 0x0800;
// Modem handshake: bit 0 DTR, bit 1 RTS, bits 8 and 9 say which of them to set.
const kCp210xDtrRtsOn = 0x0303;
// SET_FLOW's block: ulControlHandshake (DTR on, no CTS/DSR/DCD handshake),
// ulFlowReplace (RTS on, no XON/XOFF), ulXonLimit, ulXoffLimit.
const kCp210xControlHandshakeDtrOn = 0x00000001;
const kCp210xFlowReplaceRtsOn = 0x00000040;

function cp210xFlowOff() {
    const block = new Uint8Array(16);
    block.set(littleEndian32(kCp210xControlHandshakeDtrOn), 0);
    block.set(littleEndian32(kCp210xFlowReplaceRtsOn), 4);
    return block;
}

class Cp210xDriver {
    constructor(device) {
        this.device = device;
        const serialInterface = device.configuration.interfaces[0];
        this.interfaceNumber = serialInterface.interfaceNumber;
        this.interfaces = [this.interfaceNumber];
        this.endpoints = bulkEndpoints(serialInterface);
    }

    async setUp() {
        await this.send(kCp210xRequest.interfaceEnable, 1);
        await this.send(kCp210xRequest.setLineControl, kCp210xLine8N1);
        await this.send(kCp210xRequest.setFlow, 0, cp210xFlowOff());
        await this.send(kCp210xRequest.setModemHandshake, kCp210xDtrRtsOn);
    }

    setSpeed(baud) { return this.send(kCp210xRequest.setBaudRate, 0, littleEndian32(baud)); }

    // The UART stays off until the next set-up.
    shutDown() { return this.send(kCp210xRequest.interfaceEnable, 0); }

    received(bytes) { return bytes; }

    send(request, value, data) {
        return usbRequestOut(
            this.device, {
                requestType: 'vendor',
                recipient: 'interface',
                request,
                value,
                index: this.interfaceNumber,
            },
            data);
    }
}
