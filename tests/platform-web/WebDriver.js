// The page side of the window layer's test driver: a user's mouse and keys as the page's DOM events at the points a
// user would reach, the boxes that are up, and screenshots asked of the runner that drives the browser. Runs before
// the test program, after the layer's own coil.js.
/* global Coil */

var CoilDriver = (function () {
  'use strict';

  const Output = [];       // the program's lines not yet taken by the runner
  const Requests = [];     // screenshots the runner has still to take
  const Answers = new Map();
  let Exit = null;
  let NextRequest = 1;
  const Pointer = { x: 0, y: 0, buttons: 0, pressed: null, clicks: 0 };
  const Found = [null];    // the page's own boxes, by the number the test program knows them by

  // A client area's place on the page and the size of one of its layout pixels there.
  function clientOf(h) {
    const c = Coil.element(h).coilClient;
    const r = c.getBoundingClientRect();
    return { r, scale: c.offsetWidth ? r.width / c.offsetWidth : 1, c };
  }

  function mouse(type, target, button, extra) {
    const e = new MouseEvent(type, Object.assign({
      bubbles: true, cancelable: true, composed: true, view: window, clientX: Pointer.x, clientY: Pointer.y,
      button, buttons: Pointer.buttons, detail: Pointer.clicks,
    }, extra || {}));
    return target.dispatchEvent(e);
  }

  function under() { return document.elementFromPoint(Pointer.x, Pointer.y) || document.documentElement; }

  function commonAncestor(a, b) {
    for (let e = a; e; e = e.parentElement) if (e.contains(b)) return e;
    return document.documentElement;
  }

  const ButtonBits = [1, 2, 4, 8];   // TMouseButton -> MouseEvent.buttons
  const ButtonCodes = [0, 2, 1, 3];  // TMouseButton -> MouseEvent.button

  // A button pressed or released where the pointer is, with what a browser does after: a press focuses what takes
  // the focus there, and a left release over the element pressed (or an ancestor of both) is a click.
  function button(b, down) {
    const t = under(), code = ButtonCodes[b];
    if (down) {
      Pointer.buttons |= ButtonBits[b];
      if (code === 0) { Pointer.pressed = t; Pointer.clicks = Pointer.clicks ? Pointer.clicks : 1; }
      if (mouse('mousedown', t, code)) {
        const f = t.closest && t.closest('button, [tabindex], input');
        if (f && f.tabIndex >= 0) f.focus();
      }
      return;
    }
    Pointer.buttons &= ~ButtonBits[b];
    mouse('mouseup', t, code);
    if (code === 0 && Pointer.pressed) {
      const to = commonAncestor(Pointer.pressed, t);
      Pointer.pressed = null;
      mouse('click', to, 0);
    }
  }

  function keyName(code, shift) {
    const named = { 8: 'Backspace', 9: 'Tab', 13: 'Enter', 16: 'Shift', 17: 'Control', 18: 'Alt', 27: 'Escape',
      32: ' ', 33: 'PageUp', 34: 'PageDown', 35: 'End', 36: 'Home', 37: 'ArrowLeft', 38: 'ArrowUp', 39: 'ArrowRight',
      40: 'ArrowDown', 45: 'Insert', 46: 'Delete' };
    if (named[code]) return [named[code], code === 32 ? 'Space' : named[code].replace(/^(Shift|Control|Alt)$/, '$1Left')];
    if (code >= 112 && code <= 135) return ['F' + (code - 111), 'F' + (code - 111)];
    if (code >= 96 && code <= 105) return [String(code - 96), 'Numpad' + (code - 96)];
    const punctuation = { 186: ';:Semicolon', 187: '=+Equal', 188: ',<Comma', 189: '-_Minus', 190: '.>Period',
      191: '/?Slash', 192: '`~Backquote', 219: '[{BracketLeft', 220: '\\|Backslash', 221: ']}BracketRight',
      222: '\'"Quote' };
    if (punctuation[code]) { const p = punctuation[code]; return [shift ? p[1] : p[0], p.slice(2)]; }
    if (code >= 48 && code <= 57) return [shift ? ')!@#$%^&*('[code - 48] : String.fromCharCode(code), 'Digit' + String.fromCharCode(code)];
    if (code >= 65 && code <= 90) {
      const c = String.fromCharCode(code);
      return [shift ? c : c.toLowerCase(), 'Key' + c];
    }
    return ['Unidentified', ''];
  }

  // Keys as a US keyboard gives them to the element that has the focus: each pressed in order, a key pressed
  // again while it is held repeating, then all released in reverse order.
  function keys(codes) {
    const held = { shift: false, ctrl: false, alt: false };
    const down = [];
    const send = (type, code, repeat) => {
      const [key, where] = keyName(code, held.shift);
      const e = new KeyboardEvent(type, { bubbles: true, cancelable: true, composed: true, view: window, key,
        code: where, repeat, shiftKey: held.shift, ctrlKey: held.ctrl, altKey: held.alt,
        location: code >= 96 && code <= 105 ? 3 : 0 });
      // What the browsers still fill in for older pages, the layer's key codes among them.
      Object.defineProperty(e, 'keyCode', { value: code });
      Object.defineProperty(e, 'which', { value: code });
      (document.activeElement || document.body).dispatchEvent(e);
    };
    for (const code of codes) {
      const repeat = down.indexOf(code) >= 0;
      if (code === 16) held.shift = true;
      if (code === 17) held.ctrl = true;
      if (code === 18) held.alt = true;
      send('keydown', code, repeat);
      if (!repeat) down.push(code);
    }
    for (const code of down.reverse()) {
      if (code === 16) held.shift = false;
      if (code === 17) held.ctrl = false;
      if (code === 18) held.alt = false;
      send('keyup', code, false);
    }
  }

  // Input from a task of its own, as a user's comes, while the test program waits letting it through; from inside
  // a handler while the program waits already, at once.
  function input(action) {
    if (Coil.waiting()) { action(); return Promise.resolve(); }
    return Coil.waitPassing(new Promise((resolve) => setTimeout(() => { try { action(); } finally { resolve(); } }, 0)));
  }

  function topBox() {
    const f = Coil.activeForm();
    if (!f || !(f.coilBox || f.classList.contains('coil-modal'))) return 0;
    let at = Found.indexOf(f);
    if (at < 0) { Found.push(f); at = Found.length - 1; }
    return at;
  }

  return {
    // ---- the runner's side ----
    print(line) { Output.push(line); console.log(line); },
    finish(code) { Exit = code; },
    take() { return { lines: Output.splice(0), exit: Exit, shots: Requests.splice(0) }; },
    answer(id, png) { const r = Answers.get(id); Answers.delete(id); r(png); },

    // ---- the test program's side ----
    input,
    act(what, a, b, c) {
      switch (what) {
        case 0: this.pointAt(a, b, c); break;
        case 1: button(a, !!b); break;
        case 2: this.doubleClick(); break;
        case 3: keys(Array.from(HEAP32.subarray(a >> 2, (a >> 2) + b))); break;
        case 4: this.closeByCaption(a); break;
      }
    },
    pointAt(h, x, y) {
      const { r, scale } = clientOf(h);
      Pointer.x = r.left + (x + 0.5) * scale;
      Pointer.y = r.top + (y + 0.5) * scale;
      Pointer.clicks = 0;
      mouse('mousemove', under(), 0);
    },
    button,
    doubleClick() {
      for (let i = 1; i <= 2; i++) { Pointer.clicks = i; button(0, true); button(0, false); }
      mouse('dblclick', under(), 0);
      Pointer.clicks = 0;
    },
    keys,
    closeByCaption(h) { Coil.element(h).querySelector('.coil-close').click(); },
    isActive: (h) => Coil.activeForm() === Coil.element(h),
    bounds(h) {
      const e = Coil.element(h), c = e.parentElement;
      const r = e.getBoundingClientRect(), cr = c.getBoundingClientRect();
      const s = c.offsetWidth ? cr.width / c.offsetWidth : 1;
      return [(r.left - cr.left) / s, (r.top - cr.top) / s, (r.right - cr.left) / s, (r.bottom - cr.top) / s].map(Math.round);
    },
    hasFocus: (h) => document.activeElement === Coil.element(h),
    rows: (h) => Array.from(Coil.element(h).children).map((e) => e.textContent).join('\n'),
    handAt(h, x, y) {
      const { r, scale } = clientOf(h);
      const e = document.elementFromPoint(r.left + (x + 0.5) * scale, r.top + (y + 0.5) * scale);
      return !!e && getComputedStyle(e).cursor === 'pointer';
    },
    clientSize(h) { const { c } = clientOf(h); return [c.offsetWidth, c.offsetHeight]; },
    buttonFace() {
      const probe = document.createElement('div');
      probe.className = 'coil-client';
      document.body.appendChild(probe);
      const face = getComputedStyle(probe).backgroundColor;
      probe.remove();
      const [r, g, b] = face.match(/\d+/g).map(Number);
      return (r << 16) | (g << 8) | b;
    },
    // The client area as the browser shows it, in layout pixels: the runner takes the screenshot.
    screenshot(h, into) {
      return Coil.waitPassing((async () => {
        const { r, c } = clientOf(h);
        const w = c.offsetWidth, hgt = c.offsetHeight;
        const id = NextRequest++;
        const png = await new Promise((resolve) => {
          Answers.set(id, resolve);
          Requests.push({ id, x: r.left + window.scrollX, y: r.top + window.scrollY, width: r.width, height: r.height,
            scale: r.width ? w / r.width : 1 });
        });
        const img = new Image();
        img.src = 'data:image/png;base64,' + png;
        await img.decode();
        const canvas = document.createElement('canvas');
        canvas.width = w; canvas.height = hgt;
        const ctx = canvas.getContext('2d');
        ctx.drawImage(img, 0, 0, w, hgt);
        HEAPU8.set(ctx.getImageData(0, 0, w, hgt).data, into);
      })());
    },

    // ---- the boxes that are up ----
    topBox,
    box: (n) => Found[n],
    forget() { Found.length = 1; },
  };
})();
