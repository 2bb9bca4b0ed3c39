// The page side of the browser's window layer: forms and controls as page elements, input back to the program,
// the error box and file dialogs. Runs before the program, before levels.js and link.js.
/* global Module, HEAPU8, HEAP32 */

var Coil = (function () {
  'use strict';

  // Event kinds the program's dispatcher knows (CoilEvent in Forms.cpp).
  const EvLabelClick = 1, EvButtonClick = 2, EvMenuClick = 3, EvMouseDown = 4, EvKeyDown = 5, EvCloseRequest = 6,
        EvPaint = 7, EvTouch = 8, EvImageKey = 9, EvImageFocus = 10;
  // Touch gestures handed to an image.
  const GestureTap = 0, GestureHold = 1, GestureLeft = 2, GestureUp = 3, GestureRight = 4, GestureDown = 5;

  const Elements = [null];  // handle -> element; 0 is no element
  let Desktop = null;        // the forms' place on the page, as large as they are shown
  let Stage = null;          // holds the forms at their own pixels, scaled as a whole
  let MainForm = null;
  const Modal = [];          // the modal boxes and forms, the last one on top
  let Waiting = 0;           // the program is suspended in a wait of ours
  const Held = [];           // events (and the page's own tools) that came while the program was suspended with no box to take them
  let Passing = 0;           // waits of the layer's tests, which let input through as a modal form's wait does
  let PaintQueued = false;
  const DirtyForms = new Set(), DirtyImages = new Set();
  let Ended = false;
  let TabbedTo = null;       // where Tab last sent the focus; a browser whose window lacks it tells of it later

  function el(h) { return Elements[h]; }
  function handleOf(element) { Elements.push(element); return Elements.length - 1; }
  function make(tag, cls, parent) {
    const e = document.createElement(tag);
    if (cls) e.className = cls;
    if (parent) parent.appendChild(e);
    return e;
  }
  function cssColor(c) { return '#' + (c & 0xFFFFFF).toString(16).padStart(6, '0'); }
  function shiftMask(e) { return (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0); }

  // ---- delivering events to the program ----

  function call(kind, ptr, a, b, c, d) {
    if (Ended) return;
    Module._CoilEvent(kind, ptr, a | 0, b | 0, c | 0, d | 0);
  }

  // Runs an event now, or once the program resumes when it waits for its files with nothing on screen to show
  // for it. While a box is up, only what the box holds gets through at all.
  function deliver(formElement, kind, ptr, a, b, c, d) {
    if (Ended) return;
    const top = Modal[Modal.length - 1];
    if (top && formElement !== top) return;
    if (Waiting > Passing && !top) { Held.push([kind, ptr, a, b, c, d]); return; }
    call(kind, ptr, a, b, c, d);
  }

  function releaseHeld() {
    while (!Waiting && Held.length) {
      const next = Held.shift();
      if (typeof next === 'function') next(); else call.apply(null, next);
    }
  }

  // A tool of the page beside the program (a button under it) runs now, or once the program's wait ends, in turn
  // with the events held meanwhile: a click just after a dialog closed, while its file is still being stored, is
  // not lost. While a box is up the box holds the page, as it does for the program's own forms.
  function whenFree(tool) {
    if (Ended || Modal.length) return;
    if (Waiting || Held.length) { Held.push(tool); return; }
    tool();
  }

  // A wait of the program's own: the program stays suspended until the promise settles. One that fails leaves the
  // program suspended for good: the page says so rather than stay frozen.
  async function wait(promise) {
    Waiting++;
    try {
      return await promise;
    } catch (e) {
      fail(Coil.title + ' has stopped: the page failed while the program waited (' + e + ').');
      throw e;
    } finally {
      Waiting--;
      setTimeout(releaseHeld, 0);
    }
  }

  // Forms paint at the next frame; an image's new picture goes onto its canvas as soon as the handler that drew it
  // has returned, so that the frame after a step already shows it.
  function schedulePaint() {
    if (PaintQueued) return;
    PaintQueued = true;
    requestAnimationFrame(() => {
      PaintQueued = false;
      const forms = Array.from(DirtyForms);
      DirtyForms.clear();
      for (const f of forms) if (!Ended) Module._CoilEvent(EvPaint, f.coilPtr, 0, 0, 0, 0);
    });
  }

  function imageDirty(canvas) {
    if (DirtyImages.has(canvas)) return;
    DirtyImages.add(canvas);
    queueMicrotask(() => {
      DirtyImages.delete(canvas);
      blit(canvas);
    });
  }

  // Only what the step changed goes onto the canvas: the picture stays whole in the program's memory, and the
  // canvas takes the rectangle that differs from the last one (every picture is still put, if only an empty
  // rectangle). A canvas that was cleared or resized takes it all again.
  function blit(canvas) {
    const w = canvas.width, h = canvas.height;
    const p = Module._CoilImagePixels(canvas.coilPtr);
    if (!p) return;
    const r = Module._CoilImageChanged() >> 2;
    let x = HEAP32[r], y = HEAP32[r + 1], cw = HEAP32[r + 2], ch = HEAP32[r + 3];
    const pic = canvas.coilPicture;
    if (!pic || pic.width !== w || pic.height !== h || pic.data.buffer !== HEAPU8.buffer || pic.data.byteOffset !== p)
      canvas.coilPicture = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, p, w * h * 4), w, h);
    if (canvas.coilWhole) { canvas.coilWhole = false; x = 0; y = 0; cw = w; ch = h; }
    canvas.getContext('2d').putImageData(canvas.coilPicture, 0, 0, x, y, cw, ch);
  }

  // ---- the page and its scale ----

  // The forms at their own pixel size, scaled as a whole to fit the window: by whole device pixels when that
  // loses little, so that the field's 1-pixel lines stay single, crisp lines. The stage is laid out of the page's
  // flow, on the page's own origin, at a corner that is a whole number of CSS pixels and of device pixels at once:
  // such a position is exact in every engine's layout units. It is scaled by zoom, not by a transform: laid out
  // zoomed, each of the forms' whole pixels is a whole number of device pixels to the engine's layout itself, where a
  // transform would scale positions the layout had already rounded to its own units (9 CSS pixels are 11.25 device
  // pixels at a ratio of 1.25, rounded, then scaled by 0.8). #coil-desktop only keeps the room for it in the flow.
  //
  // The main form's size is measured only when it may have changed, and the engine's way with zoom from a probe laid
  // out before the program starts: measured otherwise, each would lay the page out once more, some tens of
  // milliseconds on a phone while the program starts. The forms are fitted as soon as they show, so that their first
  // frame is already in place.
  let Natural = null;        // the main form's size at its own pixels, while it stays the same
  let Observer = null;
  let Probe = null;          // an element zoomed 2x, measured once to learn how the engine measures zoom

  function refit() {
    Natural = null;
    fit();
  }

  function onLaidOut(entries) {
    for (const e of entries) {
      if (Probe && e.target === Probe.firstChild) {
        ZoomMeasured = Math.abs(Probe.firstChild.getBoundingClientRect().width - 20) < 1;
        Probe.remove();
        Probe = null;
      }
    }
    fit();
  }

  function watch() {
    Observer = new ResizeObserver(onLaidOut);
    // A scroll bar that comes or goes narrows the page without resizing the window; text above the forms that
    // grows (its fonts come in, a notice shows) moves them down.
    Observer.observe(document.documentElement);
    Probe = make('div', '', Desktop);
    Probe.setAttribute('aria-hidden', 'true');
    Object.assign(Probe.style, { position: 'absolute', visibility: 'hidden', zoom: '2' });
    Object.assign(make('div', '', Probe).style, { width: '10px', height: '1px' });
    Observer.observe(Probe.firstChild);
  }

  function setMain(f) {
    MainForm = f;
    refit();
  }

  function fit() {
    if (!Desktop || !MainForm) return;
    // The room is read from the page as it is: at the forms' own size they may be wider than a phone's screen, and
    // the scroll bar that brings would narrow the room this fit leaves them, which is without that scroll bar, and
    // so on: one frame wide, the next narrow.
    const page = document.documentElement.clientWidth;
    const dpr = window.devicePixelRatio || 1;
    const flow = Desktop.getBoundingClientRect();
    const top = flow.top + window.scrollY;
    if (!Natural) {
      // Measured at the forms' own size: zoomed, an engine rounds the borders to device pixels.
      Stage.style.zoom = '';
      Stage.style.transform = '';
      Natural = { width: MainForm.offsetWidth, height: MainForm.offsetHeight };
    }
    const needW = Natural.width + 16, needH = Natural.height + 16;
    const room = Math.min(page / needW, (window.innerHeight - top) / needH);
    let scale = Math.round(dpr) / dpr;                 // 1.5 -> 2 device pixels a pixel, as on the desktop
    if (scale > room) {
      const whole = Math.floor(room * dpr);
      scale = whole >= 1 && whole / (room * dpr) >= 0.8 ? whole / dpr : room;
    }
    const width = Math.ceil(needW * scale), height = Math.ceil(needH * scale);
    setStyle(Desktop, 'height', height + 'px');
    setStyle(Stage, 'left', onWholePixels(Math.max(0, (page - width) / 2), dpr) + 'px');
    setStyle(Stage, 'top', onWholePixels(top, dpr) + 'px');
    const zoomed = zoomMeasured();
    setStyle(Stage, 'zoom', zoomed && scale !== 1 ? String(scale) : '');
    setStyle(Stage, 'transform', !zoomed && scale !== 1 ? 'scale(' + scale + ')' : '');
    // Below one device pixel a pixel, nearest-pixel scaling would drop whole rows of the field: blend them instead.
    for (const c of Stage.querySelectorAll('canvas.coil-image')) c.classList.toggle('coil-blend', scale * dpr < 1);
  }

  // A style written only when it changes: the same value written again would still have the page laid out anew.
  function setStyle(e, name, value) {
    if (e.style[name] !== value) e.style[name] = value;
  }

  // Whether the engine's boxes on the page (getBoundingClientRect, which the pointer's pixel is found from) show the
  // zoom. WebKit's give a zoomed element's box as if unzoomed, while it hit-tests where it draws: there the stage is
  // scaled by a transform instead, which it measures, and which rounds positions before it scales them. The probe
  // answers after the first layout; a page without ResizeObserver, or shown before it answered, measures here.
  let ZoomMeasured = null;
  function zoomMeasured() {
    if (ZoomMeasured === null) {
      const plain = MainForm.getBoundingClientRect().width;
      Stage.style.zoom = 2;
      ZoomMeasured = Math.abs(MainForm.getBoundingClientRect().width - 2 * plain) < 1;
      Stage.style.zoom = '';
    }
    return ZoomMeasured;
  }

  // The first CSS pixel from x on that is also a whole device pixel (every 4 CSS pixels at a ratio of 1.25, every
  // 2 at 1.5); a ratio with no such pixel near gets the next whole device pixel.
  function onWholePixels(x, dpr) {
    for (let p = Math.ceil(x - 1e-6); p < x + 64; p++)
      if (Math.abs(p * dpr - Math.round(p * dpr)) < 1e-6) return p;
    return Math.ceil(x * dpr - 1e-6) / dpr;
  }

  function place(form) {
    if (form.coilCentred || form === MainForm) {
      form.style.left = '8px';
      form.style.top = '8px';
    } else {
      // A form placed on the screen by the program goes over the middle of the main form.
      const m = MainForm || form;
      form.style.left = Math.max(0, Math.floor(m.offsetLeft + (m.offsetWidth - form.offsetWidth) / 2)) + 'px';
      form.style.top = Math.max(0, Math.floor(m.offsetTop + (m.offsetHeight - form.offsetHeight) / 2)) + 'px';
    }
  }

  // ---- forms ----

  function newForm(ptr) {
    const f = make('div', 'coil-form', null);
    f.coilPtr = ptr;
    f.style.display = 'none';
    const caption = make('div', 'coil-caption', f);
    f.coilTitle = make('span', 'coil-title', caption);
    const close = make('button', 'coil-close', caption);
    close.type = 'button';
    close.tabIndex = -1;
    close.title = 'Close';
    close.setAttribute('aria-label', 'Close');
    close.textContent = '\u00d7';
    close.addEventListener('click', () => deliver(f, EvCloseRequest, ptr));
    f.coilMenuBar = null;
    f.coilClient = make('div', 'coil-client', f);
    f.coilDefault = null;
    f.setAttribute('role', 'dialog');
    named(f);
    return handleOf(f);
  }

  // A form is named by its caption, as a screen reader announces a window by its title.
  let Captions = 0;
  function named(f) {
    const title = f.querySelector('.coil-title');
    title.id = 'coil-caption-' + ++Captions;
    f.setAttribute('aria-labelledby', title.id);
  }

  // A box's text is what its alert says after its caption.
  function described(f, text) {
    text.id = 'coil-text-' + ++Captions;
    f.setAttribute('aria-describedby', text.id);
  }

  function formOf(element) {
    let e = element;
    while (e && !(e.classList && e.classList.contains('coil-form'))) e = e.parentElement;
    return e;
  }

  function showForm(h, modal) {
    const f = el(h);
    if (!f.parentElement) Stage.appendChild(f);
    f.style.display = '';
    f.classList.toggle('coil-modal', !!modal);
    if (modal) {
      Modal.push(f);
      backdrop();
    }
    place(f);
    if (!MainForm) setMain(f);
    if (modal) f.focus();
  }

  function hideForm(h) {
    const f = el(h);
    f.style.display = 'none';
    const at = Modal.indexOf(f);
    if (at >= 0) Modal.splice(at, 1);
    backdrop();
    if (f.coilResolve) { const r = f.coilResolve; f.coilResolve = null; r(); }
  }

  // The page behind the top box takes no input: a veil over the page, and the forms beneath the top one let the
  // pointer through to nothing.
  function backdrop() {
    let b = document.getElementById('coil-backdrop');
    if (!b) { b = make('div', '', document.body); b.id = 'coil-backdrop'; }
    const top = Modal[Modal.length - 1];
    b.style.display = top ? 'block' : 'none';
    for (const f of Stage ? Stage.children : []) {
      f.classList.toggle('coil-top', f === top);
      f.classList.toggle('coil-behind', !!top && f !== top);
    }
  }

  function waitForm(h) {
    const f = el(h);
    if (f.style.display === 'none') return Promise.resolve();
    return wait(new Promise((resolve) => { f.coilResolve = resolve; }));
  }

  // ---- controls ----

  function newControl(formH, kind, ptr) {
    const f = el(formH);
    let c;
    switch (kind) {
      case 'image':
        c = make('canvas', 'coil-image', f.coilClient);
        c.width = 0; c.height = 0;
        hookImage(f, c);
        break;
      case 'label':
        c = make('div', 'coil-label coil-autosize', f.coilClient);
        c.addEventListener('click', (e) => { if (e.button === 0) deliver(f, EvLabelClick, ptr); });
        break;
      case 'shape':
        c = make('div', 'coil-shape', f.coilClient);
        break;
      case 'button':
        c = make('button', 'coil-button', f.coilClient);
        c.type = 'button';
        c.addEventListener('click', () => deliver(f, EvButtonClick, ptr));
        break;
      case 'status':
        c = make('div', 'coil-status', f.coilClient);
        break;
      case 'list':
        c = make('div', 'coil-list', f.coilClient);
        c.tabIndex = 0;
        c.setAttribute('role', 'listbox');
        c.coilIndex = -1;
        c.coilItemHeight = 13;
        hookList(c);
        break;
      default:
        throw new Error('unknown control ' + kind);
    }
    c.coilPtr = ptr;
    return handleOf(c);
  }

  function setBounds(h, left, top, width, height) {
    const c = el(h);
    c.style.left = left + 'px';
    c.style.top = top + 'px';
    if (c.tagName === 'CANVAS') {
      if (c.width !== width) { c.width = width; c.coilWhole = true; }
      if (c.height !== height) { c.height = height; c.coilWhole = true; }
    }
    if (!c.classList.contains('coil-autosize')) {
      c.style.width = width + 'px';
      if (!c.classList.contains('coil-wrap-auto')) c.style.height = height + 'px';
    }
    if (c.classList.contains('coil-status')) {
      c.style.left = '0px';
      c.style.top = 'auto';
      c.style.bottom = '0px';
      c.style.width = '100%';
    }
  }

  function setLabelMode(h, autoSize, wordWrap) {
    const c = el(h);
    c.classList.toggle('coil-autosize', autoSize && !wordWrap);
    c.classList.toggle('coil-wrap-auto', autoSize && wordWrap);
    c.classList.toggle('coil-wrap', wordWrap);
  }

  function setFont(h, name, px, pt, bold) {
    const c = el(h);
    c.style.fontFamily = '"' + name + '", ' + (name === 'Comic Sans MS' ? '"Comic Neue", ' : '') + 'sans-serif';
    c.style.fontSize = px > 0 ? px + 'px' : pt + 'pt';
    c.style.fontWeight = bold ? 'bold' : 'normal';
  }

  function setDefault(formH, h, on) {
    const f = el(formH), b = el(h);
    if (on) {
      if (f.coilDefault && f.coilDefault !== b) f.coilDefault.classList.remove('coil-default');
      f.coilDefault = b;
      b.classList.add('coil-default');
    } else if (f.coilDefault === b) {
      f.coilDefault = null;
      b.classList.remove('coil-default');
    }
  }

  // ---- the image: mouse, touch and its pixels ----

  function imagePoint(c, clientX, clientY) {
    const r = c.getBoundingClientRect();
    const sx = r.width ? c.width / r.width : 1, sy = r.height ? c.height / r.height : 1;
    return [Math.floor((clientX - r.left) * sx), Math.floor((clientY - r.top) * sy)];
  }

  function buttonOf(b) { return b === 0 ? 0 : b === 2 ? 1 : b === 1 ? 2 : 3; }  // TMouseButton

  function hookImage(f, c) {
    // While a button is held from a press on the image, presses anywhere come to it, at their own pixel.
    const press = (e) => {
      const [x, y] = imagePoint(c, e.clientX, e.clientY);
      deliver(f, EvMouseDown, c.coilPtr, buttonOf(e.button), x, y, shiftMask(e));
    };
    // Which buttons are down is kept from the presses and releases themselves: engines disagree on what `buttons`
    // reads on a release (WebKit's driver still has the released right button in it).
    const held = new Set();
    c.addEventListener('mousedown', (e) => {
      e.preventDefault();  // no text selection; the focus, where it takes one, it takes here
      TabbedTo = null;
      if (c.coilKeys && document.activeElement !== c) c.focus({ preventScroll: true });
      held.add(e.button);
      press(e);
    });
    document.addEventListener('mousedown', (e) => {
      if (held.size && e.target !== c) { e.preventDefault(); held.add(e.button); press(e); }
    }, true);
    document.addEventListener('mouseup', (e) => { held.delete(e.button); }, true);
    // A release outside the window never arrives.
    window.addEventListener('blur', () => held.clear());
    c.addEventListener('contextmenu', (e) => e.preventDefault());

    // Touch: a tap, a press held still, or a swipe; the program decides what each means for this image.
    let start = null, holdTimer = 0;
    const gesture = (g, x, y) => deliver(f, EvTouch, c.coilPtr, g, x, y);
    c.addEventListener('touchstart', (e) => {
      e.preventDefault();
      if (e.touches.length !== 1) { start = null; clearTimeout(holdTimer); return; }
      const t = e.touches[0];
      start = { x: t.clientX, y: t.clientY, done: false };
      clearTimeout(holdTimer);
      holdTimer = setTimeout(() => {
        if (!start || start.done) return;
        start.done = true;
        const [x, y] = imagePoint(c, start.x, start.y);
        gesture(GestureHold, x, y);
      }, 500);
    }, { passive: false });
    c.addEventListener('touchmove', (e) => {
      e.preventDefault();
      if (!start || start.done) return;
      const t = e.touches[0];
      const dx = t.clientX - start.x, dy = t.clientY - start.y;
      const r = c.getBoundingClientRect();
      const reach = Math.max(12, r.width / 20);  // about a cell
      if (Math.max(Math.abs(dx), Math.abs(dy)) < reach) return;
      start.done = true;
      clearTimeout(holdTimer);
      const [x, y] = imagePoint(c, start.x, start.y);
      if (Math.abs(dx) > Math.abs(dy)) gesture(dx < 0 ? GestureLeft : GestureRight, x, y);
      else gesture(dy < 0 ? GestureUp : GestureDown, x, y);
    }, { passive: false });
    c.addEventListener('touchend', (e) => {
      e.preventDefault();
      clearTimeout(holdTimer);
      if (!start || start.done) { start = null; return; }
      start.done = true;
      const [x, y] = imagePoint(c, start.x, start.y);
      start = null;
      gesture(GestureTap, x, y);
    }, { passive: false });
    c.addEventListener('touchcancel', () => { clearTimeout(holdTimer); start = null; });
  }

  // An image that takes the keyboard: a stop for Tab, a press focuses it, its keys go to it (onKeyDown). For a
  // screen reader it is an application that handles its own keys, named by the program's words, which a live region
  // beside it speaks as they change while it has the focus.
  function setTabStop(h, on) {
    const c = el(h), f = formOf(c);
    c.coilKeys = !!on;
    if (!on) { c.removeAttribute('tabindex'); c.removeAttribute('role'); c.style.outline = ''; return; }
    c.tabIndex = 0;
    c.setAttribute('role', 'application');
    // The browser's focus ring would draw over the picture a mouse user sees; the program shows the focus itself.
    c.style.outline = 'none';
    if (c.coilLive) return;
    const live = make('div', null, f.coilClient);
    live.setAttribute('aria-live', 'polite');
    live.style.cssText = 'position:absolute;left:0;top:0;width:1px;height:1px;overflow:hidden;' +
      'clip-path:inset(50%);white-space:nowrap';
    c.coilLive = live;
    c.addEventListener('focus', () => {
      const byTab = TabbedTo === c;
      TabbedTo = null;
      deliver(f, EvImageFocus, c.coilPtr, 1, byTab ? 1 : 0);
    });
    c.addEventListener('blur', () => deliver(f, EvImageFocus, c.coilPtr, 0, 0));
  }

  function setAccessibleText(h, text) {
    const c = el(h);
    c.setAttribute('aria-label', text);
    if (c.coilLive && document.activeElement === c && c.coilLive.textContent !== text) c.coilLive.textContent = text;
  }

  // ---- the file list ----

  function listItems(c) { return Array.from(c.children); }

  function setListIndex(c, i) {
    const items = listItems(c);
    if (i < 0 || i >= items.length) i = -1;
    c.coilIndex = i;
    items.forEach((it, k) => {
      it.classList.toggle('coil-selected', k === i);
      it.setAttribute('aria-selected', k === i ? 'true' : 'false');
    });
    if (i >= 0) {
      const it = items[i];
      if (it.offsetTop < c.scrollTop) c.scrollTop = it.offsetTop;
      else if (it.offsetTop + it.offsetHeight > c.scrollTop + c.clientHeight)
        c.scrollTop = it.offsetTop + it.offsetHeight - c.clientHeight;
    }
  }

  function hookList(c) {
    c.addEventListener('mousedown', (e) => {
      const item = e.target.closest('.coil-item');
      if (item) setListIndex(c, listItems(c).indexOf(item));
    });
    c.addEventListener('keydown', (e) => {
      const n = c.children.length;
      if (!n) return;
      const page = Math.max(1, Math.floor(c.clientHeight / c.coilItemHeight) - 1);
      let i = c.coilIndex;
      switch (e.key) {
        case 'ArrowUp': i = i < 0 ? 0 : Math.max(0, i - 1); break;
        case 'ArrowDown': i = i < 0 ? 0 : Math.min(n - 1, i + 1); break;
        case 'Home': i = 0; break;
        case 'End': i = n - 1; break;
        case 'PageUp': i = Math.max(0, i - page); break;
        case 'PageDown': i = Math.min(n - 1, (i < 0 ? 0 : i) + page); break;
        default: return;
      }
      e.preventDefault();
      e.stopPropagation();
      setListIndex(c, i);
    });
  }

  function setListItems(h, joined) {
    const c = el(h);
    c.textContent = '';
    if (joined.length) {
      for (const name of joined.split('\n')) {
        const it = make('div', 'coil-item', c);
        it.setAttribute('role', 'option');
        it.textContent = name;
        it.style.height = c.coilItemHeight + 'px';
        it.style.lineHeight = c.coilItemHeight + 'px';
      }
    }
    setListIndex(c, -1);
  }

  function setItemHeight(h, px) {
    const c = el(h);
    c.coilItemHeight = px;
    for (const it of listItems(c)) { it.style.height = px + 'px'; it.style.lineHeight = px + 'px'; }
  }

  // ---- the menu bar ----

  function addMenu(formH, caption) {
    const f = el(formH);
    if (!f.coilMenuBar) {
      f.coilMenuBar = make('div', 'coil-menubar', null);
      f.coilMenuBar.setAttribute('role', 'menubar');
      f.insertBefore(f.coilMenuBar, f.coilClient);
      if (f === MainForm) refit();
    }
    // The bar's items are the menus' titles; the wrapper around each title and its menu is no part of the tree a
    // screen reader sees, so that the titles are the bar's own children, as its role requires.
    const wrap = make('div', 'coil-menu', f.coilMenuBar);
    wrap.setAttribute('role', 'none');
    const b = make('button', 'coil-menu-title', wrap);
    b.type = 'button';
    b.textContent = caption;
    b.setAttribute('role', 'menuitem');
    b.setAttribute('aria-haspopup', 'menu');
    b.setAttribute('aria-expanded', 'false');
    const list = make('div', 'coil-menu-items', wrap);
    list.setAttribute('role', 'menu');
    list.setAttribute('aria-label', caption);
    const open = (on) => {
      wrap.classList.toggle('coil-open', on);
      b.setAttribute('aria-expanded', on ? 'true' : 'false');
      if (on && list.firstElementChild) list.firstElementChild.focus();
    };
    b.addEventListener('click', () => open(!wrap.classList.contains('coil-open')));
    list.addEventListener('keydown', (e) => {
      const items = Array.from(list.children), at = items.indexOf(document.activeElement);
      if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
        e.preventDefault(); e.stopPropagation();
        const n = items.length, next = (at + (e.key === 'ArrowDown' ? 1 : n - 1)) % n;
        items[next].focus();
      } else if (e.key === 'Escape') {
        e.stopPropagation(); open(false); b.focus();
      }
    });
    document.addEventListener('mousedown', (e) => { if (!wrap.contains(e.target)) open(false); }, true);
    wrap.coilOpen = open;
    wrap.coilForm = f;
    return handleOf(wrap);
  }

  function addMenuItem(menuH, caption, ptr) {
    const wrap = el(menuH);
    const it = make('button', 'coil-menu-item', wrap.querySelector('.coil-menu-items'));
    it.type = 'button';
    it.setAttribute('role', 'menuitem');
    it.textContent = caption;
    it.addEventListener('click', () => {
      wrap.coilOpen(false);
      deliver(wrap.coilForm, EvMenuClick, ptr);
    });
  }

  // ---- the keyboard ----

  function focusables(f) {
    return Array.from(f.querySelectorAll(
      '.coil-client button, .coil-client .coil-list, .coil-client canvas[tabindex], .coil-menu-title'))
      .filter((e) => e.offsetParent !== null && !e.disabled);
  }

  function activeForm() {
    if (Modal.length) return Modal[Modal.length - 1];
    return MainForm && MainForm.style.display !== 'none' ? MainForm : null;
  }

  function onKeyDown(e) {
    if (Ended) return;
    const f = activeForm();
    if (!f) return;
    // Keys typed into the page's own fields, outside the forms, are the page's.
    const t = e.target;
    if (!Modal.length && t && t.closest && !formOf(t) && t.closest('input, button, a, select, textarea')) return;
    if (f.coilBox) return;  // a box of the page's own handles its keys
    const key = e.keyCode;
    // The browser's own keys (reload, zoom, find, full screen, its menus) stay the browser's: a key with Ctrl, Alt or
    // Cmd held, and F1 to F12. A modifier pressed alone is a key as any other.
    const modifier = key === 16 || key === 17 || key === 18 || key === 91 || key === 92 || key === 93 || key === 224;
    if ((e.ctrlKey || e.altKey || e.metaKey) && !modifier || key >= 112 && key <= 123) return;
    if (key === 9) {
      // Tab moves the focus among the form's controls and never reaches the program.
      e.preventDefault();
      const stops = focusables(f);
      if (!stops.length) return;
      const at = stops.indexOf(document.activeElement);
      const next = e.shiftKey ? (at <= 0 ? stops.length - 1 : at - 1) : (at + 1) % stops.length;
      TabbedTo = stops[next];
      stops[next].focus();
      return;
    }
    const focused = f.contains(document.activeElement) ? document.activeElement : null;
    if (focused && focused.closest('.coil-menubar')) return;  // the menu's own buttons
    if (focused && focused.coilKeys) {  // Enter included: the image takes it rather than a default button
      e.preventDefault();
      deliver(f, EvImageKey, focused.coilPtr, key, shiftMask(e), f.coilPtr);
      return;
    }
    if (key === 13) {
      const b = focused && focused.tagName === 'BUTTON' ? focused : f.coilDefault;
      if (b && b.offsetParent !== null) { e.preventDefault(); b.click(); return; }
    }
    if (key === 32 && focused && focused.tagName === 'BUTTON') return;  // the button presses itself
    // The page never scrolls under the program's keys.
    e.preventDefault();
    deliver(f, EvKeyDown, f.coilPtr, key, shiftMask(e));
  }

  // ---- boxes of the page's own: error box, file dialogs, questions ----

  function box(caption, cls) {
    const f = make('div', 'coil-form coil-box ' + (cls || ''), Stage);
    f.coilBox = true;
    f.setAttribute('role', 'alertdialog');
    const cap = make('div', 'coil-caption', f);
    make('span', 'coil-title', cap).textContent = caption;
    named(f);
    const close = make('button', 'coil-close', cap);
    close.type = 'button'; close.tabIndex = -1; close.textContent = '\u00d7'; close.setAttribute('aria-label', 'Close');
    f.coilCloseButton = close;
    f.coilClient = make('div', 'coil-client', f);
    Modal.push(f);
    backdrop();
    return f;
  }

  function closeBox(f) {
    const at = Modal.indexOf(f);
    if (at >= 0) Modal.splice(at, 1);
    f.remove();
    backdrop();
    const top = activeForm();
    if (top) {
      const stops = focusables(top);
      (top.contains(document.activeElement) ? document.activeElement : stops[0] || top).focus();
    }
  }

  function centre(f) {
    const m = MainForm && MainForm.style.display !== 'none' ? MainForm : null;
    const w = f.offsetWidth, h = f.offsetHeight;
    const left = m ? m.offsetLeft + (m.offsetWidth - w) / 2 : 8, top = m ? m.offsetTop + (m.offsetHeight - h) / 2 : 8;
    f.style.left = Math.max(0, Math.floor(left)) + 'px';
    f.style.top = Math.max(0, Math.floor(top)) + 'px';
  }

  function buttonRow(f, labels, dflt, done) {
    const row = make('div', 'coil-box-buttons', f.coilClient);
    const buttons = labels.map((label, i) => {
      const b = make('button', 'coil-button' + (i === dflt ? ' coil-default' : ''), row);
      b.type = 'button';
      b.textContent = label;
      b.addEventListener('click', () => done(i));
      return b;
    });
    f.addEventListener('keydown', (e) => {
      if (e.key === 'Enter' && (!e.target.tagName || e.target.tagName !== 'BUTTON')) {
        e.preventDefault(); e.stopPropagation(); done(dflt);
      } else if (e.key === 'Escape') {
        e.preventDefault(); e.stopPropagation(); done(labels.length - 1);
      } else if (e.key === 'Tab') {
        e.preventDefault(); e.stopPropagation();
        const stops = Array.from(f.querySelectorAll('input, button.coil-button, .coil-list'));
        const at = stops.indexOf(document.activeElement);
        stops[e.shiftKey ? (at <= 0 ? stops.length - 1 : at - 1) : (at + 1) % stops.length].focus();
      } else {
        e.stopPropagation();
      }
    });
    f.coilCloseButton.addEventListener('click', () => done(labels.length - 1));
    return buttons;
  }

  // The error box: the program's title, the error icon, the text and one OK.
  function errorBox(caption, text) {
    return new Promise((resolve) => {
      const f = box(caption, 'coil-error');
      const body = make('div', 'coil-box-body', f.coilClient);
      make('div', 'coil-error-icon', body).setAttribute('aria-hidden', 'true');
      const t = make('div', 'coil-box-text', body);
      t.textContent = text;
      described(f, t);
      let closed = false;
      const [ok] = buttonRow(f, ['OK'], 0, () => {
        if (closed) return;
        closed = true;
        closeBox(f);
        resolve();
      });
      centre(f);
      ok.focus();
    });
  }

  function question(caption, text, labels, dflt) {
    return new Promise((resolve) => {
      const f = box(caption, 'coil-question');
      const body = make('div', 'coil-box-body', f.coilClient);
      make('div', 'coil-question-icon', body).setAttribute('aria-hidden', 'true');
      const t = make('div', 'coil-box-text', body);
      t.textContent = text;
      described(f, t);
      let closed = false;
      const buttons = buttonRow(f, labels, dflt, (i) => {
        if (closed) return;
        closed = true;
        closeBox(f);
        resolve(i);
      });
      centre(f);
      buttons[dflt].focus();
    });
  }

  // Open and Save As on the Levels folder: the names there, and a name of the user's own. Resolves to the name
  // typed or picked, or null.
  function fileDialog(saving, title, filterText, names, initial) {
    return new Promise((resolve) => {
      const f = box(title, 'coil-filedialog');
      const where = make('div', 'coil-dialog-folder', f.coilClient);
      where.textContent = 'Your levels in this browser';
      const list = make('div', 'coil-list coil-dialog-list', f.coilClient);
      list.tabIndex = 0;
      list.setAttribute('role', 'listbox');
      list.coilIndex = -1;
      list.coilItemHeight = 18;
      hookList(list);
      for (const n of names) {
        const it = make('div', 'coil-item', list);
        it.setAttribute('role', 'option');
        it.textContent = n;
      }
      const row = make('label', 'coil-dialog-name', f.coilClient);
      make('span', '', row).textContent = 'File name: ';
      const input = make('input', '', row);
      input.type = 'text';
      input.autocomplete = 'off';
      input.spellcheck = false;
      input.value = initial;
      make('div', 'coil-dialog-filter', f.coilClient).textContent = 'Files of type: ' + filterText;
      let closed = false;
      const note = make('div', 'coil-dialog-note', f.coilClient);
      const finish = (i) => {
        if (closed) return;
        const name = input.value.trim();
        if (i === 0 && !name) { input.focus(); return; }
        // Only this folder is kept in the browser: a name that leads elsewhere would be lost with the page.
        if (i === 0 && (/[\\/]/.test(name) || name === '.' || name === '..')) {
          note.textContent = 'Type a name without folders: your levels are all kept here.';
          input.focus();
          return;
        }
        closed = true;
        closeBox(f);
        resolve(i === 0 ? name : null);
      };
      buttonRow(f, [saving ? 'Save' : 'Open', 'Cancel'], 0, finish);
      const pick = () => { if (list.coilIndex >= 0) input.value = list.children[list.coilIndex].textContent; };
      list.addEventListener('click', pick);
      list.addEventListener('keyup', pick);
      list.addEventListener('dblclick', () => { pick(); finish(0); });
      centre(f);
      input.focus();
      input.select();
    });
  }

  // ---- start-up ----

  function start(program) {
    Coil.program = program;
    Coil.title = program;
    Desktop = document.getElementById('coil-desktop');
    Stage = make('div', 'coil-stage', Desktop);
    document.addEventListener('keydown', onKeyDown);
    window.addEventListener('resize', fit);
    if (window.ResizeObserver) watch();
    // Text above the forms may move once its fonts are in.
    if (document.fonts) document.fonts.ready.then(fit);
    // Safari may hand back a hidden tab's canvas blank: each image puts its whole picture again when the page shows
    // (what changed since the last picture alone would be nothing).
    document.addEventListener('visibilitychange', () => {
      if (document.visibilityState !== 'visible' || Ended) return;
      for (const c of document.querySelectorAll('canvas.coil-image')) {
        if (!c.coilPtr) continue;
        c.coilWhole = true;
        imageDirty(c);
      }
    });
    // The page's policy allows no handler written into its markup.
    const again = document.getElementById('coil-start-again');
    if (again) again.addEventListener('click', () => location.reload());
  }

  function end() {
    Ended = true;
    for (const f of Elements) if (f && f.classList && f.classList.contains('coil-form')) f.style.display = 'none';
    Modal.length = 0;
    backdrop();
    const ended = document.getElementById('coil-ended');
    if (ended) ended.hidden = false;
  }

  // The program cannot go on: the page says why in the place of its end, with its Start again. The first failure
  // is the one that tells; what follows from it would only hide it.
  let Failed = false;
  function fail(text) {
    if (Failed) return;
    Failed = true;
    end();
    const ended = document.getElementById('coil-ended');
    if (!ended) return;
    for (const n of Array.from(ended.childNodes)) if (n.nodeType === Node.TEXT_NODE) n.remove();
    ended.insertBefore(document.createTextNode(text + ' '), ended.firstChild);
    ended.classList.add('coil-failed');
  }

  function programName() { return Coil.title || document.title; }

  // A trap in the program's code, wherever the page called it from: an event, a timer, a wait that resumed it.
  function trapped(e) {
    if (typeof WebAssembly === 'object' && e instanceof WebAssembly.RuntimeError)
      fail(programName() + ' has stopped on an error in its code (' + e.message + ').');
  }

  // Failures the page must tell: an abort of the runtime (a browser without WebAssembly among them), a trap.
  Module.onAbort = (what) => fail(typeof WebAssembly !== 'object'
    ? programName() + ' needs WebAssembly, which this browser does not have or has turned off.'
    : programName() + ' has stopped on an error (' + what + ').');
  window.addEventListener('error', (e) => trapped(e.error));
  window.addEventListener('unhandledrejection', (e) => trapped(e.reason));

  return {
    start, end, title: '', program: '',
    // The program's code could not be fetched or compiled (the page's loader).
    failedToLoad: (e) => fail(programName() + ' could not be loaded: its code did not arrive whole (' + e +
      '). Check the connection, then start again.'),
    notice(text) {
      const n = document.getElementById('coil-notice');
      if (n) { n.textContent = text; n.hidden = false; }
    },
    newForm, showForm, hideForm, waitForm,
    setCaption: (h, text) => { el(h).coilTitle.textContent = text; },
    setClientSize: (h, w, hgt) => { const c = el(h).coilClient; c.style.width = w + 'px'; c.style.height = hgt + 'px'; refit(); },
    setCentred: (h, on) => { el(h).coilCentred = on; },
    setToolWindow: (h, on) => { el(h).classList.toggle('coil-tool', on); },
    setButtonFace: (h, on) => { el(h).coilClient.classList.toggle('coil-window', !on); },
    setFormFont: (h, name, px, pt, bold) => setFont(h, name, px, pt, bold),
    invalidate: (h) => { DirtyForms.add(el(h)); schedulePaint(); },
    newControl, setBounds,
    setVisible: (h, on) => { el(h).style.visibility = on ? '' : 'hidden'; },
    focus: (h) => { const c = el(h); if (c.tabIndex >= 0 || c.tagName === 'BUTTON') c.focus(); },
    // The game sets its labels on every step; text that stays the same costs the page no new layout.
    setText: (h, text) => { const c = el(h); if (c.textContent !== text) c.textContent = text; },
    setFont,
    setTransparent: (h, on) => { el(h).classList.toggle('coil-transparent', on); },
    setLabelMode,
    setHandCursor: (h, on) => { el(h).style.cursor = on ? 'pointer' : ''; },
    setShapeColors: (h, brush, pen) => { const c = el(h); c.style.background = cssColor(brush); c.style.borderColor = cssColor(pen); },
    setDefault,
    imageDirty: (h) => imageDirty(el(h)),
    setTabStop, setAccessibleText,
    setListItems, setItemHeight,
    setListIndex: (h, i) => setListIndex(el(h), i),
    listIndex: (h) => el(h).coilIndex,
    addMenu, addMenuItem,
    waiting: () => Waiting > 0,
    wait,
    errorBox, question, fileDialog,
    // For the page's own tools beside the program (levels.js, link.js): whether a box or a wait holds the page.
    busy: () => Waiting > 0 || Modal.length > 0,
    whenFree,
    // For the layer's tests: a handle's element, the form that takes the page's keys, and making a shown form the
    // one the page is about (the page has one main form; a system with windows activates any of them).
    element: el,
    activeForm: () => activeForm(),
    makeMain: (h) => setMain(el(h)),
    waitPassing: async (promise) => { Passing++; try { return await wait(promise); } finally { Passing--; } },
  };
})();

// The page names the program before its script loads.
if (typeof Module !== 'undefined' && Module['coilProgram']) Coil.start(Module['coilProgram']);
