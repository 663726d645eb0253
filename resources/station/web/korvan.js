/* The station's start page: sign-in, live picture, events, and the archive view (alarm pictures
   by day with a picture viewer, the video log's files).
   Plain script, no libraries: the page has to work from any browser on the local network,
   where crypto.subtle is not offered over plain http, hence the small SHA-256 below. */
(function () {
  'use strict';

  /* ---- SHA-256 and HMAC-SHA256 over byte arrays ---- */

  var K = [
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2
  ];

  function rotr(x, n) { return (x >>> n) | (x << (32 - n)); }

  function sha256(bytes) {
    var h = [0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19];
    var length = bytes.length;
    var padded = new Uint8Array(((length + 9 + 63) >> 6) << 6);
    padded.set(bytes);
    padded[length] = 0x80;
    var bits = length * 8;
    var end = padded.length;
    padded[end - 1] = bits & 0xff;
    padded[end - 2] = (bits >>> 8) & 0xff;
    padded[end - 3] = (bits >>> 16) & 0xff;
    padded[end - 4] = (bits >>> 24) & 0xff;
    padded[end - 5] = Math.floor(bits / 0x100000000) & 0xff;
    var w = new Array(64);
    for (var block = 0; block < end; block += 64) {
      for (var i = 0; i < 16; i++) {
        var at = block + i * 4;
        w[i] = (padded[at] << 24) | (padded[at + 1] << 16) | (padded[at + 2] << 8) | padded[at + 3];
      }
      for (i = 16; i < 64; i++) {
        var s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >>> 3);
        var s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >>> 10);
        w[i] = (w[i - 16] + s0 + w[i - 7] + s1) | 0;
      }
      var a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], k = h[7];
      for (i = 0; i < 64; i++) {
        var t1 = (k + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + K[i] + w[i]) | 0;
        var t2 = ((rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c))) | 0;
        k = g; g = f; f = e; e = (d + t1) | 0; d = c; c = b; b = a; a = (t1 + t2) | 0;
      }
      h[0] = (h[0] + a) | 0; h[1] = (h[1] + b) | 0; h[2] = (h[2] + c) | 0; h[3] = (h[3] + d) | 0;
      h[4] = (h[4] + e) | 0; h[5] = (h[5] + f) | 0; h[6] = (h[6] + g) | 0; h[7] = (h[7] + k) | 0;
    }
    var out = new Uint8Array(32);
    for (i = 0; i < 8; i++) {
      out[i * 4] = h[i] >>> 24; out[i * 4 + 1] = (h[i] >>> 16) & 0xff;
      out[i * 4 + 2] = (h[i] >>> 8) & 0xff; out[i * 4 + 3] = h[i] & 0xff;
    }
    return out;
  }

  function utf8(text) { return new TextEncoder().encode(text); }

  function hex(bytes) {
    var out = '';
    for (var i = 0; i < bytes.length; i++) out += (bytes[i] < 16 ? '0' : '') + bytes[i].toString(16);
    return out;
  }

  function hmacSha256(key, message) {
    if (key.length > 64) key = sha256(key);
    var inner = new Uint8Array(64 + message.length);
    var outer = new Uint8Array(64 + 32);
    for (var i = 0; i < 64; i++) {
      var byte = i < key.length ? key[i] : 0;
      inner[i] = byte ^ 0x36;
      outer[i] = byte ^ 0x5c;
    }
    inner.set(message, 64);
    outer.set(sha256(inner), 64);
    return sha256(outer);
  }

  // The answer to a challenge: the first 20 hex digits of HMAC-SHA256(password, challenge).
  function loginResponse(password, challenge) {
    return hex(hmacSha256(utf8(password), utf8(challenge))).substring(0, 20);
  }

  window.KorvanAuth = {
    sha256Hex: function (text) { return hex(sha256(utf8(text))); },
    hmacHex: function (key, message) { return hex(hmacSha256(utf8(key), utf8(message))); },
    loginResponse: loginResponse
  };

  /* ---- the start page ---- */

  var app = document.getElementById('app');
  if (!app) return;

  var KEEP_ALIVE_MS = 20000;      // a login lapses 30 s after its last use
  var EVENTS_REFRESH_MS = 20000;
  var STREAM_RETRY_MS = 30000;

  var state = {
    clientId: newClientId(),
    secured: false,
    password: null,          // kept in this page only, for signing in again after a lapse
    signedIn: false,
    refreshMs: 15000,
    streaming: false,
    pollTimer: 0,
    pollCount: 0,
    lastGuardedUse: 0,
    lastSignIn: 0,
    recovering: null,        // the sign-in under way after a lapse, shared by all who wait for it
    started: false,          // signed in (or open) and showing the views
    view: ''
  };

  function $(id) { return document.getElementById(id); }

  function newClientId() {
    var digits = new Uint32Array(10);
    window.crypto.getRandomValues(digits);
    var id = '';
    for (var i = 0; i < 10; i++) id += String(digits[i] % 10);
    return id;
  }

  // A text reply of the station; rejects when the station closes the connection without one.
  function ask(url) {
    return fetch(url, { cache: 'no-store' }).then(function (reply) {
      if (!reply.ok) throw new Error('refused');
      return reply.text();
    });
  }

  function command(letter, response) {
    var url = 'admin.sys?' + letter + '&' + state.clientId;
    if (response) url += '&' + response;
    return ask(url);
  }

  function withId(url) { return url + '?' + state.clientId; }

  function setStatus(text, kind) {
    var status = $('status');
    status.textContent = text;
    status.className = 'status' + (kind ? ' ' + kind : '');
  }

  /* sign-in */

  function signIn(password) {
    return command('r').then(function (challenge) {
      challenge = challenge.trim();
      if (!/^\d{10}$/.test(challenge)) throw new Error('busy');
      return command('b', loginResponse(password, challenge));
    }, function () {
      throw new Error('busy');
    }).then(function (answer) {
      if (answer.trim() !== 'OK') throw new Error('password');
      state.password = password;
      state.signedIn = true;
      state.lastGuardedUse = state.lastSignIn = Date.now();
    }, function (error) {
      throw error.message === 'busy' ? error : new Error('password');
    });
  }

  function showSignIn(message) {
    state.signedIn = false;
    state.started = false;
    state.view = '';
    stopLive();
    hideViews();
    $('views').hidden = true;
    $('signin').hidden = false;
    $('signin-error').textContent = message || '';
    $('password').focus();
  }

  function onSignInSubmit(event) {
    event.preventDefault();
    var password = $('password').value;
    var button = $('signin-button');
    button.disabled = true;
    $('signin-error').textContent = '';
    signIn(password).then(function () {
      $('password').value = '';
      $('signin').hidden = true;
      startViewer();
    }, function (error) {
      $('signin-error').textContent = error.message === 'busy'
        ? 'The station is busy with other viewers. Please try again in a minute.'
        : 'The password is not right.';
    }).then(function () { button.disabled = false; });
  }

  // A guarded picture failed: the login may have lapsed. Sign in again once, quietly. Pictures
  // that fail together wait for one sign-in: each would use up the challenge of the other.
  function recoverLogin() {
    if (!state.secured) return Promise.resolve();
    if (!state.password) { showSignIn('Please sign in again.'); return Promise.reject(new Error('signin')); }
    if (state.recovering) return state.recovering;
    if (state.signedIn && Date.now() - state.lastSignIn < 3000) return Promise.resolve();
    state.recovering = signIn(state.password).then(function () {
      state.recovering = null;
    }, function (error) {
      state.recovering = null;
      showSignIn(error.message === 'busy' ? 'The station is busy. Please sign in again.' : 'Please sign in again.');
      throw error;
    });
    return state.recovering;
  }

  /* live picture */

  function liveImage() { return $('live'); }

  function stopLive() {
    clearTimeout(state.pollTimer);
    state.streaming = false;
    liveImage().removeAttribute('src');
  }

  function markLive(text) {
    $('live-state').textContent = text;
    state.lastGuardedUse = Date.now();
  }

  function startLive() {
    stopLive();
    var image = liveImage();
    image.onload = function () {
      state.streaming = true;
      markLive('Live stream');
    };
    image.onerror = function () {
      if (state.streaming) {
        // The stream broke off: the station stopped or the login lapsed.
        state.streaming = false;
        recoverLogin().then(function () { schedulePoll(1000); }, function () {});
        return;
      }
      schedulePoll(0);
    };
    image.src = withId('stream.mjpg');
  }

  function schedulePoll(delay) {
    clearTimeout(state.pollTimer);
    state.pollTimer = setTimeout(pollOnce, delay);
  }

  // Fetches the live picture into a picture of its own and shows it once whole: no flicker.
  function pollOnce() {
    var next = new Image();
    next.onload = function () {
      var image = liveImage();
      image.onload = null;
      image.onerror = null;
      image.src = next.src;
      markLive('Refreshed ' + new Date().toLocaleTimeString());
      state.pollCount++;
      // Now and then, see whether the stream has become available.
      if (state.pollCount * state.refreshMs >= STREAM_RETRY_MS) {
        state.pollCount = 0;
        probeStream();
      }
      schedulePoll(state.refreshMs);
    };
    next.onerror = function () {
      $('live-state').textContent = 'No picture';
      recoverLogin().then(function () { schedulePoll(state.refreshMs); }, function () {});
    };
    next.src = withId('kv.jpg') + '&' + Date.now();
  }

  function probeStream() {
    var probe = new Image();
    probe.onload = function () {
      probe.onload = null;
      probe.src = '';
      startLive();
    };
    probe.onerror = function () { probe.src = ''; };
    probe.src = withId('stream.mjpg') + '&' + Date.now();
  }

  // A stream is one request: other guarded fetches keep the login alive meanwhile.
  function keepAlive() {
    if (state.secured && state.signedIn && Date.now() - state.lastGuardedUse >= KEEP_ALIVE_MS) {
      state.lastGuardedUse = Date.now();
      fetch(withId('kv.jpg') + '&' + Date.now(), { cache: 'no-store' }).catch(function () {});
    }
  }

  /* events */

  var EVENT_LINE = /(start|name|image)_(\d+)(_x|_y)?=("([^"]*)"|(\d+));/g;

  // The events page sets start_N, name_N, image_N, image_N_x and image_N_y; read them as data.
  function parseEvents(page) {
    var events = {};
    var match;
    EVENT_LINE.lastIndex = 0;
    while ((match = EVENT_LINE.exec(page)) !== null) {
      var n = Number(match[2]);
      if (n < 1 || n > 10) continue;
      var event = events[n] || (events[n] = {});
      var value = match[5] !== undefined ? match[5] : Number(match[6]);
      if (match[3]) event[match[1] + match[3]] = value; else event[match[1]] = value;
    }
    var list = [];
    for (var i = 1; i <= 10; i++) {
      var e = events[i];
      if (e && e.image && /^event_[A-Za-z0-9_]+\.jpg$/.test(e.image)) list.push(e);
    }
    return list;
  }

  function secondPicture(name) { return name.replace(/^(event_\d+)(.*)\.jpg$/, '$1_2$2.jpg'); }

  function pictureUrl(name) { return withId(name) + '&' + state.eventsStamp; }

  // "a<BR>b" as lines of text, never as markup.
  function appendLines(parent, text) {
    text.split(/<BR>/i).forEach(function (line, index) {
      if (index > 0) parent.appendChild(document.createElement('br'));
      parent.appendChild(document.createTextNode(line));
    });
  }

  function renderEvents(list) {
    var box = $('events');
    box.textContent = '';
    $('events-count').textContent = list.length ? String(list.length) : '';
    if (!list.length) {
      var empty = document.createElement('p');
      empty.className = 'empty';
      empty.textContent = 'No alarms yet.';
      box.appendChild(empty);
      return;
    }
    list.forEach(function (event) {
      var card = document.createElement('button');
      card.type = 'button';
      card.className = 'event';
      var picture = document.createElement('img');
      picture.alt = 'Alarm picture';
      picture.loading = 'lazy';
      picture.src = pictureUrl(event.image);
      picture.onerror = function () { picture.onerror = null; picture.src = 'noimage.gif'; };
      var text = document.createElement('span');
      text.className = 'event-text';
      var when = document.createElement('strong');
      appendLines(when, event.start.replace(/<BR>/i, ' '));
      var id = document.createElement('small');
      var idMatch = /Event ID: (\d+)/.exec(event.name || '');
      id.textContent = (idMatch ? 'Event ' + idMatch[1] : '') +
        (event.image_x ? ' \u00b7 ' + event.image_x + '\u00d7' + event.image_y : '');
      text.appendChild(when);
      text.appendChild(id);
      card.appendChild(picture);
      card.appendChild(text);
      card.onclick = function () { openEvent(event); };
      box.appendChild(card);
    });
  }

  function loadEvents() {
    state.eventsStamp = Date.now();
    return ask('events.html?' + state.eventsStamp).then(function (page) {
      renderEvents(parseEvents(page));
      state.lastGuardedUse = Date.now();
    }, function () {
      $('events').textContent = 'The events cannot be loaded.';
    });
  }

  function openEvent(event) {
    var dialog = $('event-view');
    $('event-first').src = pictureUrl(event.image);
    var second = $('event-second');
    second.hidden = false;
    second.onerror = function () { second.hidden = true; };
    second.src = pictureUrl(secondPicture(event.image));
    var info = $('event-info');
    info.textContent = '';
    appendLines(info, event.start.replace(/<BR>/i, ' ') + '<BR>' + (event.name || ''));
    if (typeof dialog.showModal === 'function') dialog.showModal(); else dialog.setAttribute('open', '');
  }

  function closeEvent() {
    var dialog = $('event-view');
    if (typeof dialog.close === 'function') dialog.close(); else dialog.removeAttribute('open');
  }

  /* archive view */

  var INDEX_FRESH_MS = 30000;
  var SWIPE_PX = 50;

  var archive = {
    index: null,          // the station's last answer listing the alarms and the video log
    indexTime: 0,
    indexLoading: null,
    alarm: null,          // the alarm on show: folder, found, pictures
    viewerIndex: -1,      // the picture in the viewer, -1 while it is closed
    viewerPushed: false,  // the viewer was opened from the page: Back closes it
    listScroll: 0,
    shownAlarms: null,    // the answers the lists show
    shownVideos: null,
    touchX: null
  };

  // An address of the archive index, with the client number that the image login asks for.
  function indexUrl(folder) {
    return withId('kv_archive.json') + (folder !== undefined ? '&' + encodeURIComponent(folder) : '');
  }

  function archivedPicture(folder, file) {
    return 'kv_archivedjpg/' + encodeURIComponent(folder) + '/' + encodeURIComponent(file);
  }

  function archivedVideo(file) { return 'kv_archivedavi/' + encodeURIComponent(file); }

  // A JSON answer that needs the login: when it fails, sign in again once and ask again.
  function askGuarded(url) {
    return ask(url).catch(function () {
      return recoverLogin().then(function () { return ask(url); });
    }).then(function (text) {
      state.lastGuardedUse = Date.now();
      return JSON.parse(text);
    });
  }

  // Shows a guarded picture; when it fails, signs in again once and tries again, then gives up.
  function showGuarded(image, path, onFailure) {
    var retried = false;
    image.onload = function () { state.lastGuardedUse = Date.now(); };
    image.onerror = function () {
      if (retried) {
        image.onerror = null;
        if (onFailure) onFailure(); else image.src = 'noimage.gif';
        return;
      }
      retried = true;
      recoverLogin().then(function () { image.src = withId(path) + '&' + Date.now(); }, function () {});
    };
    image.src = withId(path);
  }

  function element(tag, className, text) {
    var node = document.createElement(tag);
    if (className) node.className = className;
    if (text !== undefined) node.textContent = text;
    return node;
  }

  function plural(count, one, many) { return count + ' ' + (count === 1 ? one : many); }

  // The station's times are "YYYY-MM-DD hh:mm:ss" in its own zone: shown as they are, only the
  // day is written out.
  function dayOf(time) { return time.substring(0, 10); }
  function clockOf(time) { return time.substring(11, 19); }

  function dayTitle(day) {
    var parts = day.split('-');
    var date = new Date(Number(parts[0]), Number(parts[1]) - 1, Number(parts[2]));
    if (isNaN(date.getTime())) return day;
    var text = date.toLocaleDateString('en', { weekday: 'long', year: 'numeric', month: 'long', day: 'numeric' });
    var today = new Date();
    var yesterday = new Date(today.getFullYear(), today.getMonth(), today.getDate() - 1);
    if (date.toDateString() === today.toDateString()) return 'Today, ' + text;
    if (date.toDateString() === yesterday.toDateString()) return 'Yesterday, ' + text;
    return text;
  }

  function shortDay(day) {
    var parts = day.split('-');
    var date = new Date(Number(parts[0]), Number(parts[1]) - 1, Number(parts[2]));
    if (isNaN(date.getTime())) return day;
    return date.toLocaleDateString('en', { weekday: 'short', year: 'numeric', month: 'short', day: 'numeric' });
  }

  // "20161214_210501" is an alarm that began then; other folder names tell nothing.
  function startOfFolder(folder) {
    var match = /^(\d{4})(\d{2})(\d{2})_(\d{2})(\d{2})(\d{2})$/.exec(folder);
    return match ? match[1] + '-' + match[2] + '-' + match[3] + ' ' + match[4] + ':' + match[5] + ':' + match[6] : '';
  }

  function fileSize(bytes) {
    if (bytes < 1024) return plural(bytes, 'byte', 'bytes');
    var units = ['KB', 'MB', 'GB', 'TB'];
    var value = bytes / 1024;
    var unit = 0;
    while (value >= 1024 && unit < units.length - 1) { value /= 1024; unit++; }
    return (value < 10 ? value.toFixed(1) : Math.round(value)) + ' ' + units[unit];
  }

  function showMessage(box, text, retry) {
    box.textContent = '';
    var message = element('p', 'empty', text);
    if (retry) {
      var again = element('button', 'link-button', 'Try again');
      again.type = 'button';
      again.onclick = retry;
      message.appendChild(document.createTextNode(' '));
      message.appendChild(again);
    }
    box.appendChild(message);
  }

  // The alarms and the video log, asked for again when the last answer is older than a moment.
  function loadIndex(force) {
    if (!force && archive.index && Date.now() - archive.indexTime < INDEX_FRESH_MS) {
      return Promise.resolve(archive.index);
    }
    if (archive.indexLoading) return archive.indexLoading;
    archive.indexLoading = askGuarded(indexUrl()).then(function (index) {
      archive.indexLoading = null;
      archive.index = index;
      archive.indexTime = Date.now();
      return index;
    }, function (error) {
      archive.indexLoading = null;
      throw error;
    });
    return archive.indexLoading;
  }

  var NOT_PUBLISHED = 'This station does not publish its archives on the web. They can be switched on at the ' +
                      'station: Preferences, Settings, "Publishing AVIs and JPGs".';

  function renderAlarms(index) {
    var box = $('alarm-days');
    box.textContent = '';
    var alarms = index.alarms || [];
    var pictures = alarms.reduce(function (sum, alarm) { return sum + alarm.pictures; }, 0);
    $('alarms-summary').textContent = alarms.length
      ? plural(alarms.length, 'alarm', 'alarms') + ', ' + plural(pictures, 'picture', 'pictures') : '';
    if (!index.published) { showMessage(box, NOT_PUBLISHED); return; }
    if (!alarms.length) { showMessage(box, 'No alarm pictures yet. They are saved here while an alarm lasts.'); return; }
    var grid = null;
    var count = null;
    var day = '';
    alarms.forEach(function (alarm) {
      if (dayOf(alarm.start) !== day) {
        day = dayOf(alarm.start);
        var section = element('section', 'day');
        var title = element('h2', '', dayTitle(day) + ' ');
        count = element('span', 'badge');
        count.dataset.count = '0';
        title.appendChild(count);
        grid = element('div', 'alarm-grid');
        section.appendChild(title);
        section.appendChild(grid);
        box.appendChild(section);
      }
      count.dataset.count = String(Number(count.dataset.count) + 1);
      count.textContent = count.dataset.count;
      grid.appendChild(alarmCard(alarm));
    });
  }

  function alarmCard(alarm) {
    var card = element('a', 'alarm-card');
    card.href = '#alarms/' + encodeURIComponent(alarm.folder);
    var thumb = element('span', 'thumb');
    if (alarm.cover) {
      var picture = element('img');
      picture.alt = '';
      picture.loading = 'lazy';
      showGuarded(picture, archivedPicture(alarm.folder, alarm.cover));
      thumb.appendChild(picture);
    }
    var text = element('span', 'alarm-card-text');
    text.appendChild(element('strong', '', clockOf(alarm.start)));
    text.appendChild(element('small', '', alarm.pictures ? plural(alarm.pictures, 'picture', 'pictures') : 'No pictures'));
    card.appendChild(thumb);
    card.appendChild(text);
    card.setAttribute('aria-label', 'Alarm at ' + alarm.start + ', ' + plural(alarm.pictures, 'picture', 'pictures'));
    return card;
  }

  function showAlarms(force) {
    var box = $('alarm-days');
    if (!archive.index) showMessage(box, 'Loading\u2026');
    loadIndex(force).then(function (index) {
      // The same answer is already on show: leave it, and where it was scrolled to.
      if (index === archive.shownAlarms) return;
      archive.shownAlarms = index;
      renderAlarms(index);
    }, function () {
      archive.shownAlarms = null;
      showMessage(box, 'The alarm pictures cannot be loaded.', function () { showAlarms(true); });
    });
  }

  function alarmStart(alarm) {
    if (archive.index && archive.index.alarms) {
      for (var i = 0; i < archive.index.alarms.length; i++) {
        if (archive.index.alarms[i].folder === alarm.folder) return archive.index.alarms[i].start;
      }
    }
    return startOfFolder(alarm.folder);
  }

  function renderAlarm() {
    var alarm = archive.alarm;
    var start = alarmStart(alarm);
    $('alarm-title').textContent = start ? 'Alarm at ' + clockOf(start) : alarm.folder;
    var pictures = alarm.pictures;
    $('alarm-summary').textContent = (start ? dayTitle(dayOf(start)) + ' \u00b7 ' : '') +
      plural(pictures.length, 'picture', 'pictures');
    var box = $('alarm-pictures');
    box.textContent = '';
    if (!alarm.found) { showMessage(box, 'This alarm is not in the archive (any more).'); return; }
    if (!pictures.length) { showMessage(box, 'This alarm has no pictures.'); return; }
    pictures.forEach(function (picture, index) {
      var tile = element('a', 'picture-tile');
      tile.href = '#alarms/' + encodeURIComponent(alarm.folder) + '/' + (index + 1);
      tile.onclick = function () { archive.viewerPushed = true; };
      var image = element('img');
      image.alt = 'Picture ' + (index + 1);
      image.loading = 'lazy';
      showGuarded(image, archivedPicture(alarm.folder, picture.file));
      tile.appendChild(image);
      tile.appendChild(element('span', 'picture-time', picture.taken.substring(11)));
      box.appendChild(tile);
    });
  }

  // Shows alarm `folder`; `number` (from 1) opens that picture in the viewer.
  function showAlarm(folder, number) {
    var open = function () {
      if (!archive.alarm || archive.alarm.folder !== folder) return;
      if (number > 0 && archive.alarm.pictures.length) openViewer(number - 1); else closeViewerNow();
    };
    if (archive.alarm && archive.alarm.folder === folder) { open(); return; }
    archive.alarm = null;
    $('alarm-title').textContent = startOfFolder(folder) ? 'Alarm at ' + clockOf(startOfFolder(folder)) : folder;
    $('alarm-summary').textContent = '';
    showMessage($('alarm-pictures'), 'Loading\u2026');
    closeViewerNow();
    askGuarded(indexUrl(folder)).then(function (answer) {
      if (state.view !== 'alarm' || currentFolder() !== folder) return;
      archive.alarm = { folder: folder, found: !!answer.found, pictures: answer.pictures || [] };
      renderAlarm();
      open();
    }, function () {
      showMessage($('alarm-pictures'), 'The pictures of this alarm cannot be loaded.', function () {
        archive.alarm = null;
        showAlarm(folder, number);
      });
    });
  }

  /* picture viewer */

  function viewerHash(index) {
    return '#alarms/' + encodeURIComponent(archive.alarm.folder) + (index >= 0 ? '/' + (index + 1) : '');
  }

  function openViewer(index) {
    var alarm = archive.alarm;
    var pictures = alarm.pictures;
    index = Math.max(0, Math.min(index, pictures.length - 1));
    archive.viewerIndex = index;
    var picture = pictures[index];
    var viewer = $('picture-viewer');
    if (viewer.hidden) {
      viewer.hidden = false;
      document.body.classList.add('viewing');
      $('pv-close').focus();
    }
    var start = alarmStart(alarm);
    $('pv-title').textContent = start ? 'Alarm at ' + clockOf(start) : alarm.folder;
    $('pv-time').textContent = shortDay(dayOf(picture.taken)) + ', ' + picture.taken.substring(11);
    $('pv-count').textContent = (index + 1) + ' / ' + pictures.length;
    $('pv-prev').disabled = index === 0;
    $('pv-next').disabled = index === pictures.length - 1;
    var path = archivedPicture(alarm.folder, picture.file);
    $('pv-open').href = withId(path);
    var image = $('pv-image');
    image.hidden = false;
    $('pv-missing').hidden = true;
    showGuarded(image, path, function () {
      image.hidden = true;
      $('pv-missing').hidden = false;
    });
    // The neighbours come from the cache when the viewer steps on.
    [index - 1, index + 1].forEach(function (near) {
      if (near >= 0 && near < pictures.length) new Image().src = withId(archivedPicture(alarm.folder, pictures[near].file));
    });
  }

  function closeViewerNow() {
    archive.viewerIndex = -1;
    $('picture-viewer').hidden = true;
    $('pv-image').removeAttribute('src');
    document.body.classList.remove('viewing');
  }

  function stepViewer(delta) {
    if (archive.viewerIndex < 0) return;
    var next = archive.viewerIndex + delta;
    if (next < 0 || next >= archive.alarm.pictures.length) return;
    location.replace(viewerHash(next));
  }

  function closeViewer() {
    if (archive.viewerIndex < 0) return;
    if (archive.viewerPushed) {
      archive.viewerPushed = false;
      history.back();
    } else {
      location.replace(viewerHash(-1));
    }
  }

  function onViewerKey(event) {
    if (archive.viewerIndex < 0) return;
    if (event.key === 'ArrowLeft') stepViewer(-1);
    else if (event.key === 'ArrowRight') stepViewer(1);
    else if (event.key === 'Escape') closeViewer();
    else return;
    event.preventDefault();
  }

  /* video log */

  function renderVideos(index) {
    var box = $('video-days');
    box.textContent = '';
    var videos = index.videos || [];
    var total = videos.reduce(function (sum, video) { return sum + video.size; }, 0);
    $('videos-summary').textContent = videos.length
      ? plural(videos.length, 'file', 'files') + ', ' + fileSize(total) + '. AVI files play in a video player once downloaded.'
      : '';
    if (!index.published) { showMessage(box, NOT_PUBLISHED); return; }
    if (!videos.length) { showMessage(box, 'The video log holds no files yet.'); return; }
    var list = null;
    var day = '';
    videos.forEach(function (video) {
      if (dayOf(video.start) !== day) {
        day = dayOf(video.start);
        var section = element('section', 'day');
        section.appendChild(element('h2', '', dayTitle(day)));
        list = element('ul', 'video-list');
        section.appendChild(list);
        box.appendChild(section);
      }
      list.appendChild(videoItem(video));
    });
  }

  function videoItem(video) {
    var item = element('li', 'video');
    var icon = element('span', 'video-icon');
    icon.innerHTML = '<svg viewBox="0 0 24 24" aria-hidden="true"><rect x="3" y="6" width="13" height="12" rx="2"/>' +
                     '<path d="M16 10.5l5-3v9l-5-3z"/></svg>';
    var text = element('span', 'video-text');
    // A file that went on past midnight names the day it ended.
    var until = dayOf(video.end) === dayOf(video.start) ? clockOf(video.end)
                                                        : shortDay(dayOf(video.end)) + ', ' + clockOf(video.end);
    text.appendChild(element('strong', 'video-time', clockOf(video.start) + ' \u2013 ' + until));
    text.appendChild(element('small', '', video.file + ' \u00b7 ' + fileSize(video.size)));
    var link = element('a', 'download', 'Download');
    link.href = withId(archivedVideo(video.file));
    link.setAttribute('download', video.file);
    link.setAttribute('aria-label', 'Download ' + video.file);
    item.appendChild(icon);
    item.appendChild(text);
    item.appendChild(link);
    return item;
  }

  function showVideos(force) {
    var list = $('video-days');
    if (!archive.index) showMessage(list, 'Loading\u2026');
    loadIndex(force).then(function (index) {
      if (index === archive.shownVideos) return;
      archive.shownVideos = index;
      renderVideos(index);
    }, function () {
      archive.shownVideos = null;
      showMessage(list, 'The video log cannot be loaded.', function () { showVideos(true); });
    });
  }

  /* views */

  var VIEW_SECTIONS = { live: 'viewer', alarms: 'alarms-view', alarm: 'alarm-view', videos: 'videos-view' };

  function hideViews() {
    Object.keys(VIEW_SECTIONS).forEach(function (view) { $(VIEW_SECTIONS[view]).hidden = true; });
    closeViewerNow();
  }

  // The location's "#alarms/<folder>/<picture>", "#videos" or "#live" (the default).
  function parseLocation() {
    var parts = location.hash.replace(/^#/, '').split('/');
    var place = { view: 'live', folder: null, number: 0 };
    if (parts[0] === 'videos') place.view = 'videos';
    if (parts[0] === 'alarms') {
      place.view = 'alarms';
      if (parts.length > 1 && parts[1]) {
        try { place.folder = decodeURIComponent(parts[1]); } catch (e) { place.folder = null; }
        if (place.folder !== null) place.view = 'alarm';
        place.number = parts.length > 2 ? parseInt(parts[2], 10) || 0 : 0;
      }
    }
    return place;
  }

  function currentFolder() { return parseLocation().folder; }

  function route() {
    if (!state.started) return;
    var place = parseLocation();
    var previous = state.view;
    // Back from an alarm finds the list where it was left.
    if (previous === 'alarms') archive.listScroll = window.scrollY;
    state.view = place.view;
    Object.keys(VIEW_SECTIONS).forEach(function (view) { $(VIEW_SECTIONS[view]).hidden = view !== place.view; });
    var tab = place.view === 'alarm' ? 'alarms' : place.view;
    Array.prototype.forEach.call($('views').querySelectorAll('a'), function (link) {
      if (link.dataset.view === tab) link.setAttribute('aria-current', 'page'); else link.removeAttribute('aria-current');
    });
    if (place.view !== 'alarm') {
      closeViewerNow();
      archive.alarm = null;  // an alarm still going on has more pictures when opened again
    }
    if (place.view === 'alarms' && previous === 'alarm') window.scrollTo(0, archive.listScroll);
    else if (place.view !== previous) window.scrollTo(0, 0);
    if (place.view === 'live') {
      if (previous !== 'live') { startLive(); loadEvents(); }
      return;
    }
    // Away from the live picture, its stream would only use the line.
    if (previous === 'live' || previous === '') stopLive();
    if (place.view === 'alarms') showAlarms(false);
    else if (place.view === 'videos') showVideos(false);
    else showAlarm(place.folder, place.number);
  }

  /* start */

  function startViewer() {
    // The events page passes the client number on to its pictures.
    $('events-link').href = withId('events.html');
    $('views').hidden = false;
    $('signout').hidden = !state.secured;
    setStatus(state.secured ? 'Signed in' : 'Open access', 'ok');
    state.started = true;
    state.view = '';
    route();
  }

  function begin() {
    $('signin-form').addEventListener('submit', onSignInSubmit);
    $('event-close').addEventListener('click', closeEvent);
    $('event-view').addEventListener('click', function (e) { if (e.target === this) closeEvent(); });
    $('signout').addEventListener('click', function () {
      state.password = null;
      state.clientId = newClientId();
      setStatus('Signed out', '');
      showSignIn('');
    });
    $('refresh-events').addEventListener('click', loadEvents);
    $('refresh-alarms').addEventListener('click', function () { showAlarms(true); });
    $('refresh-videos').addEventListener('click', function () { showVideos(true); });
    $('pv-prev').addEventListener('click', function () { stepViewer(-1); });
    $('pv-next').addEventListener('click', function () { stepViewer(1); });
    $('pv-close').addEventListener('click', closeViewer);
    document.addEventListener('keydown', onViewerKey);
    var stage = $('pv-stage');
    stage.addEventListener('touchstart', function (e) {
      archive.touchX = e.touches.length === 1 ? e.touches[0].clientX : null;
    }, { passive: true });
    stage.addEventListener('touchend', function (e) {
      if (archive.touchX === null || !e.changedTouches.length) return;
      var moved = e.changedTouches[0].clientX - archive.touchX;
      archive.touchX = null;
      if (Math.abs(moved) >= SWIPE_PX) stepViewer(moved < 0 ? 1 : -1);
    });
    if ('scrollRestoration' in history) history.scrollRestoration = 'manual';
    window.addEventListener('hashchange', route);
    setInterval(keepAlive, 5000);
    setInterval(function () { if (!$('viewer').hidden) loadEvents(); }, EVENTS_REFRESH_MS);

    setStatus('Connecting\u2026', '');
    ask('chat.sys?i').then(function (text) {
      var ms = parseInt(text, 10);
      if (ms > 0) state.refreshMs = Math.max(ms, 250);
    }).catch(function () {}).then(function () {
      return command('q');
    }).then(function (answer) {
      state.secured = answer.charAt(0) === 'Y';
      if (state.secured) {
        setStatus('Sign-in needed', '');
        showSignIn('');
      } else {
        startViewer();
      }
    }, function () {
      setStatus('The station does not answer', 'bad');
      // Pictures may still be open to all: show what there is.
      startViewer();
      setStatus('The station does not answer', 'bad');
    });
  }

  begin();
})();
