// The module's functions for the page (see engine_api.md). Calls into the engine
// wait their turn in one queue, as messages wait in the engine's channel on the
// desktop: a host call suspends the engine, and nothing may enter it meanwhile.

var solvaneQueue = Promise.resolve();

function solvaneEnqueue(task) {
  var run = solvaneQueue.then(task);
  solvaneQueue = run.catch(function (error) {
    console.error('Solvane engine call failed', error);
  });
  return run;
}

function solvaneCall(name, types, args) {
  return Promise.resolve(Module['ccall'](name, null, types, args, {async: true}));
}

// Runs one method of the page's host with a time limit. Never rejects: a missing
// method, a thrown error or a time-out gives the fallback (an open's error text
// carries what was thrown).
Module['hostCall'] = function (name, args, timeoutMs, fallback) {
  var host = Module['host'];
  if (!host || typeof host[name] !== 'function') {
    return Promise.resolve(fallback);
  }
  var timer;
  var limit = new Promise(function (resolve) {
    timer = setTimeout(function () { resolve(fallback); }, timeoutMs);
  });
  var call = Promise.resolve().then(function () { return host[name].apply(host, args); });
  return Promise.race([call, limit]).catch(function (error) {
    if (fallback && typeof fallback === 'object') {
      return Object.assign({}, fallback, {error: String((error && error.message) || error)});
    }
    return fallback;
  }).finally(function () { clearTimeout(timer); });
};

// The fixed texts in the language last set (English until then).
Module['texts'] = function () {
  return JSON.parse(UTF8ToString(Module['_solvane_texts']()));
};

// languages: the preferred language tags, best first (navigator.languages). The
// window is shown again in the first one there is a catalogue of, or English.
Module['setLanguage'] = function (languages) {
  var tags = (languages || []).map(String).join(',');
  return solvaneEnqueue(function () {
    return solvaneCall('solvane_set_language', ['string'], [tags]);
  });
};

// One of the page's own texts in the language set.
Module['translate'] = function (english) {
  return Module['ccall']('solvane_translate', 'string', ['string'], [String(english)]);
};

Module['chooseFile'] = function (name, bytes) {
  var data = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
  return solvaneEnqueue(function () {
    var pointer = Module['_malloc'](Math.max(data.length, 1));
    HEAPU8.set(data, pointer);
    return solvaneCall('solvane_choose_file', ['string', 'number', 'number'],
                       [String(name), pointer, data.length]);
  });
};

Module['portChosen'] = function (description) {
  return solvaneEnqueue(function () {
    return solvaneCall('solvane_port_chosen', ['string'], [String(description)]);
  });
};

Module['portOverUsb'] = function (overUsb) {
  return solvaneEnqueue(function () {
    return solvaneCall('solvane_port_over_usb', ['number'], [overUsb ? 1 : 0]);
  });
};

Module['portNotChosen'] = function (overUsb, refusal) {
  return solvaneEnqueue(function () {
    return solvaneCall('solvane_port_not_chosen', ['number', 'string'],
                       [overUsb ? 1 : 0, String(refusal || '')]);
  });
};

Module['connect'] = function (use115200) {
  return solvaneEnqueue(function () {
    return solvaneCall('solvane_connect', ['number'], [use115200 ? 1 : 0]);
  });
};

['disconnect', 'upload', 'finish', 'tick'].forEach(function (name) {
  Module[name] = function () {
    return solvaneEnqueue(function () { return solvaneCall('solvane_' + name, [], []); });
  };
});

Module['portLost'] = function (reason) {
  return solvaneEnqueue(function () { return solvaneCall('solvane_port_lost', [], []); });
};

Module['received'] = function (bytes) {
  var data = new Uint8Array(bytes);  // a copy: the caller may reuse its buffer
  return solvaneEnqueue(async function () {
    var buffer = Module['_solvane_receive_buffer']();
    var size = Module['_solvane_receive_buffer_size']();
    for (var offset = 0; offset < data.length; offset += size) {
      var piece = data.subarray(offset, Math.min(offset + size, data.length));
      HEAPU8.set(piece, buffer);
      await solvaneCall('solvane_received', ['number'], [piece.length]);
    }
  });
};

// The support report so far, as text; the user agent stands for the system.
Module['report'] = function (userAgent) {
  return solvaneEnqueue(function () {
    return Module['ccall']('solvane_report', 'string', ['string'], [String(userAgent)]);
  });
};

// The maker's catalogue (web/catalogue_fetch.js fetches, the module decides): its
// text as fetched; the module shows what step 1 offers through host.showCatalogue.
Module['loadCatalogue'] = function (text) {
  return solvaneEnqueue(function () {
    return solvaneCall('solvane_catalogue_load', ['string'], [String(text)]);
  });
};

// Resolves to {path, size} of the entry to fetch, or null when it is not to be.
Module['catalogueFetch'] = function (index) {
  return solvaneEnqueue(function () {
    var order = Module['ccall']('solvane_catalogue_fetch', 'string', ['number'], [index]);
    return order ? JSON.parse(order) : null;
  });
};

Module['catalogueFetchProgress'] = function (done) {
  return solvaneEnqueue(function () {
    return solvaneCall('solvane_catalogue_fetch_progress', ['number'], [done]);
  });
};

// failure: 'offline', 'status' (httpStatus), 'cut' (after done bytes), 'elsewhere'.
Module['catalogueFetchFailed'] = function (failure, httpStatus, done) {
  var kinds = ['offline', 'status', 'cut', 'elsewhere'];
  return solvaneEnqueue(function () {
    return solvaneCall('solvane_catalogue_fetch_failed', ['number', 'number', 'number'],
                       [Math.max(0, kinds.indexOf(failure)), httpStatus || 0, done || 0]);
  });
};

// The bytes fetched for the entry being fetched: checked against it, then examined
// as a chosen file.
Module['catalogueFetched'] = function (bytes) {
  var data = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
  return solvaneEnqueue(function () {
    var pointer = Module['_malloc'](Math.max(data.length, 1));
    HEAPU8.set(data, pointer);
    return solvaneCall('solvane_catalogue_fetched', ['number', 'number'],
                       [pointer, data.length]);
  });
};

// Resolves when every call made so far has been handled.
Module['idle'] = function () {
  return solvaneEnqueue(function () {});
};
