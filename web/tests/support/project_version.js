// The project's version from its one place, project(... VERSION ...) in
// CMakeLists.txt, and the major and minor number that the window's titles show.
'use strict';

const fs = require('fs');
const path = require('path');

const root = path.resolve(__dirname, '../../..');
const found = fs.readFileSync(path.join(root, 'CMakeLists.txt'), 'utf8')
                  .match(/^project\(SolvaneUploader VERSION (([0-9]+)\.([0-9]+)\.[0-9]+)/m);
if (!found) {
    throw new Error('no project(SolvaneUploader VERSION ...) in CMakeLists.txt');
}

module.exports = {
    version : found[1],
    majorMinor : found[2] + '.' + found[3],
};
