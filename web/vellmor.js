// The terminal page of the board's web line: xterm.js shows the board at 80 columns and 25 lines, and
// a WebSocket to the page's own address carries the board's bytes both ways in binary frames. The
// board's characters are CP437 (its line art, its 8-bit texts): the page shows each received byte as
// its CP437 character and sends each typed character as its CP437 byte (a character CP437 lacks is
// not sent).
(function () {
  "use strict";

  // The characters of bytes 128 to 255; bytes below 128 are ASCII and the control codes, 127 the house.
  var HIGH =
    "\u00c7\u00fc\u00e9\u00e2\u00e4\u00e0\u00e5\u00e7\u00ea\u00eb\u00e8\u00ef\u00ee\u00ec\u00c4\u00c5" +
    "\u00c9\u00e6\u00c6\u00f4\u00f6\u00f2\u00fb\u00f9\u00ff\u00d6\u00dc\u00a2\u00a3\u00a5\u20a7\u0192" +
    "\u00e1\u00ed\u00f3\u00fa\u00f1\u00d1\u00aa\u00ba\u00bf\u2310\u00ac\u00bd\u00bc\u00a1\u00ab\u00bb" +
    "\u2591\u2592\u2593\u2502\u2524\u2561\u2562\u2556\u2555\u2563\u2551\u2557\u255d\u255c\u255b\u2510" +
    "\u2514\u2534\u252c\u251c\u2500\u253c\u255e\u255f\u255a\u2554\u2569\u2566\u2560\u2550\u256c\u2567" +
    "\u2568\u2564\u2565\u2559\u2558\u2552\u2553\u256b\u256a\u2518\u250c\u2588\u2584\u258c\u2590\u2580" +
    "\u03b1\u00df\u0393\u03c0\u03a3\u03c3\u00b5\u03c4\u03a6\u0398\u03a9\u03b4\u221e\u03c6\u03b5\u2229" +
    "\u2261\u00b1\u2265\u2264\u2320\u2321\u00f7\u2248\u00b0\u2219\u00b7\u221a\u207f\u00b2\u25a0\u00a0";
  var decode = [];
  var encode = new Map();
  for (var b = 0; b < 128; b++) decode.push(String.fromCharCode(b));
  decode[127] = "\u2302";
  for (var i = 0; i < 128; i++) {
    decode.push(HIGH.charAt(i));
    encode.set(HIGH.charAt(i), 128 + i);
  }

  // The sixteen colours of a PC screen.
  var theme = {
    background: "#000000", foreground: "#aaaaaa", cursor: "#aaaaaa",
    black: "#000000", red: "#aa0000", green: "#00aa00", yellow: "#aa5500",
    blue: "#0000aa", magenta: "#aa00aa", cyan: "#00aaaa", white: "#aaaaaa",
    brightBlack: "#555555", brightRed: "#ff5555", brightGreen: "#55ff55", brightYellow: "#ffff55",
    brightBlue: "#5555ff", brightMagenta: "#ff55ff", brightCyan: "#55ffff", brightWhite: "#ffffff"
  };
  var term = new Terminal({
    cols: 80, rows: 25, theme: theme, scrollback: 1000, convertEol: false,
    fontFamily: "'DejaVu Sans Mono', 'Liberation Mono', monospace", fontSize: 16
  });
  term.open(document.getElementById("terminal"));
  term.focus();
  var state = document.getElementById("state");

  function show(bytes) {
    var s = "";
    for (var k = 0; k < bytes.length; k++) s += decode[bytes[k]];
    term.write(s);
  }

  var scheme = location.protocol === "https:" ? "wss://" : "ws://";
  var ws = new WebSocket(scheme + location.host + "/");
  ws.binaryType = "arraybuffer";
  state.textContent = "Calling the board\u2026";
  ws.onopen = function () { state.textContent = "Connected."; };
  ws.onmessage = function (ev) {
    if (ev.data instanceof ArrayBuffer) show(new Uint8Array(ev.data));
  };
  ws.onclose = function () {
    state.textContent = "The call has ended. Reload the page to call again.";
    term.write("\r\n");
  };

  // What is typed (or pasted) goes out as CP437 bytes, in frames of at most 1024.
  term.onData(function (data) {
    if (ws.readyState !== WebSocket.OPEN) return;
    var out = [];
    for (var ch of data) {
      var code = ch.codePointAt(0);
      if (code < 128) out.push(code);
      else if (encode.has(ch)) out.push(encode.get(ch));
    }
    for (var at = 0; at < out.length; at += 1024) ws.send(new Uint8Array(out.slice(at, at + 1024)));
  });
})();
