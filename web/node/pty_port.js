'use strict';
// A serial port for the engine module under Node: the page's host methods on a
// pseudo-terminal, the line speed set on it with stty so that the simulated device
// on its other side hears a frame only at the speed it listens at.
const fs = require('fs');
const tty = require('tty');
const {execFileSync} = require('child_process');

function setLine(path, baud) {
  // stty applies the settings once what was written has left (TCSADRAIN).
  execFileSync('stty', ['-F', path, String(baud), 'raw', '-echo', 'cs8', '-parenb', '-cstopb',
                        '-crtscts', '-ixon', '-ixoff', 'clocal']);
}

class PtyPort {
  constructor(path) {
    this.path = path;
    this.onBytes = () => {};
    this.opens = [];      // every speed the port was opened or set at
    this.written = 0;     // bytes written
  }

  async openPort(baud) {
    try {
      setLine(this.path, baud);
      this.readFd = fs.openSync(this.path, fs.constants.O_RDWR | fs.constants.O_NOCTTY);
      this.writeFd = fs.openSync(this.path, fs.constants.O_RDWR | fs.constants.O_NOCTTY);
    } catch (error) {
      return {ok: false, failure: error.code === 'ENOENT' ? 'not-found' : 'other',
              error: String(error.message)};
    }
    this.opens.push(baud);
    this.reader = new tty.ReadStream(this.readFd);
    this.reader.on('data', (chunk) => this.onBytes(new Uint8Array(chunk)));
    this.reader.on('error', () => {});
    return {ok: true};
  }

  async setSpeed(baud) {
    try {
      setLine(this.path, baud);
      this.opens.push(baud);
      return true;
    } catch (error) {
      return false;
    }
  }

  async write(bytes) {
    try {
      let done = 0;
      while (done < bytes.length) {
        done += fs.writeSync(this.writeFd, bytes, done, bytes.length - done);
      }
      this.written += bytes.length;
      return true;
    } catch (error) {
      return false;
    }
  }

  async close() {
    if (this.reader) {
      this.reader.destroy();
      this.reader = null;
      this.readFd = undefined;
    }
    if (this.writeFd !== undefined) {
      fs.closeSync(this.writeFd);
      this.writeFd = undefined;
    }
  }
}

module.exports = {PtyPort};
