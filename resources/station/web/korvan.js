/* The station's start page: sign-in, live picture, events and archive links.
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
    lastGuardedUse: 0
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
      state.lastGuardedUse = Date.now();
    }, function (error) {
      throw error.message === 'busy' ? error : new Error('password');
    });
  }

  function showSignIn(message) {
    state.signedIn = false;
    stopLive();
    $('signin').hidden = false;
    $('viewer').hidden = true;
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

  // A guarded picture failed: the login may have lapsed. Sign in again once, quietly.
  function recoverLogin() {
    if (!state.secured) return Promise.resolve();
    if (!state.password) { showSignIn('Please sign in again.'); return Promise.reject(new Error('signin')); }
    return signIn(state.password).catch(function (error) {
      showSignIn(error.message === 'busy' ? 'The station is busy. Please sign in again.' : 'Please sign in again.');
      throw error;
    });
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

  /* start */

  function startViewer() {
    // The events page passes the client number on to its pictures.
    $('events-link').href = withId('events.html');
    // The archive pages need the same login as the pictures and carry the client number on.
    var archiveLinks = document.querySelectorAll('nav.archive a[href^="archived"]');
    for (var i = 0; i < archiveLinks.length; i++) {
      archiveLinks[i].href = withId(archiveLinks[i].getAttribute('href').split('?')[0]);
    }
    $('viewer').hidden = false;
    $('signout').hidden = !state.secured;
    setStatus(state.secured ? 'Signed in' : 'Open access', 'ok');
    startLive();
    loadEvents();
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
