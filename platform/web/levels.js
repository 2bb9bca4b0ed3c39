// The player's levels on the page: the program's files as the storage code sees them, the Levels folder kept in the
// browser's storage, and levels brought in from the computer or saved to it. Runs before the program, after coil.js.
/* global Module, Coil, HEAPU8, UTF8ToString, allocateUTF8, addRunDependency, removeRunDependency */

var CoilLevels = (function () {
  'use strict';

  const LevelsFolder = '/coilrun/Levels';
  const ShippedFolder = '/coilrun/Shipped';

  // ---- the page's files (Files.cpp) ----

  // What the program's file calls see, for the storage code here: names are paths, as the program writes them.
  const Files = {
    // With no room for the path, the program would be given the empty path, and a folder read as empty would
    // have the store delete every level it holds.
    call(path, f) {
      const p = allocateUTF8(path);
      if (!p) throw new DOMException('no memory for ' + path, 'QuotaExceededError');
      try { return f(p); } finally { Module._free(p); }
    },
    // The files (not folders) in a folder.
    names(folder) {
      return Files.call(folder, (p) => {
        const all = [];
        for (let n; (n = Module._CoilFileName(p, all.length));) all.push(UTF8ToString(n));
        return all;
      });
    },
    // A file's last change in milliseconds, or -1 where there is none.
    time: (path) => Files.call(path, (p) => Module._CoilFileTime(p)),
    // A copy of a file's bytes, or null where there is none.
    read: (path) => Files.call(path, (p) => {
      const size = Module._CoilFileSize(p);
      if (size < 0) return null;
      const at = Module._CoilFileBytes(p);
      return HEAPU8.slice(at, at + size);
    }),
    write(path, bytes, mtime) {
      const at = Module._malloc(bytes.length || 1);
      if (!at) throw new DOMException('no memory for ' + path, 'QuotaExceededError');
      let failed;
      try {
        HEAPU8.set(bytes, at);
        failed = Files.call(path, (p) => Module._CoilFileWrite(p, at, bytes.length, mtime));
      } finally {
        Module._free(at);
      }
      if (failed) throw new Error('cannot write ' + path + ': error ' + failed);
    },
    remove: (path) => Files.call(path, (p) => Module._CoilFileRemove(p)),
    folder: (path) => Files.call(path, (p) => Module._CoilFileFolder(p)),
  };

  // ---- the Levels folder in the browser's storage ----

  // The player's levels live in IndexedDB, one record a file; the folder in memory is what the programs read and
  // write. After each action that may have written a level, what changed goes to the store in one transaction;
  // if the store refuses it, the folder goes back to what the store holds, so the old level is kept everywhere.
  const Store = {
    db: null,
    refused: null,   // why the store cannot be used at all
    lost: false,     // the browser dropped the connection: the next action opens another
    known: new Map(), // name -> { mtime, bytes } as the store holds it, or as shipped when the store lacks it

    open() {
      return new Promise((resolve) => {
        let req;
        try {
          req = indexedDB.open('coilrun', 1);
        } catch (e) {
          Store.refused = e; resolve(); return;
        }
        req.onupgradeneeded = () => req.result.createObjectStore('Levels');
        req.onsuccess = () => {
          const db = req.result;
          db.onclose = () => { if (Store.db === db) Store.drop(); };
          // A later version of the site, in another tab, takes the store over: this page lets it, and finds at its
          // next action that it cannot use the store any more.
          db.onversionchange = () => {
            db.close();
            if (Store.db === db) Store.drop();
          };
          Store.db = db;
          Store.refused = null;
          resolve();
        };
        req.onerror = (e) => { Store.refused = req.error; e.preventDefault(); resolve(); };
        req.onblocked = () => { Store.refused = new Error('blocked'); resolve(); };
      });
    },

    // Safari loses its connection to the store now and then ("Connection to Indexed Database server lost"): the
    // action that finds it lost fails as any refusal does, and the next one opens a new connection instead of
    // failing on the dead one for the rest of the page's life.
    drop() {
      Store.db = null;
      Store.lost = true;
    },

    async connection() {
      if (!Store.db && Store.lost) {
        Store.lost = false;
        await Store.open();
      }
      return Store.db;
    },

    records() {
      return new Promise((resolve, reject) => {
        if (!Store.db) { resolve(new Map()); return; }
        const all = new Map();
        const tx = Store.db.transaction('Levels', 'readonly');
        const cursor = tx.objectStore('Levels').openCursor();
        cursor.onsuccess = () => {
          const c = cursor.result;
          if (!c) return;
          all.set(c.key, c.value);
          c.continue();
        };
        tx.oncomplete = () => resolve(all);
        tx.onerror = tx.onabort = () => reject(tx.error);
      });
    },

    writeLocal(name, bytes, mtime) {
      Files.write(LevelsFolder + '/' + name, bytes, mtime);
    },

    local() {
      const now = new Map();
      for (const name of Files.names(LevelsFolder)) now.set(name, Files.time(LevelsFolder + '/' + name));
      return now;
    },

    // Read while the program's code loads; written into the folder once the program's runtime is up (the files
    // live in its memory, whose allocator starts with it).
    fetch() {
      Store.reading = Store.open().then(() => {
        if (Store.refused) throw Store.refused;
        return Store.records();
      }).catch((e) => {
        Store.refused = e;
        Store.unread = e;
        return new Map();
      }).then((stored) => { Store.stored = stored; });
    },

    // What the store holds comes into the folder; a shipped level the player never changed comes from the site.
    load() {
      const stored = Store.stored;
      Store.stored = null;
      Files.folder(LevelsFolder);
      for (const name of Array.from(stored.keys())) {
        const rec = stored.get(name);
        Store.writeLocal(name, rec.bytes, rec.mtime);
        Store.known.set(name, { mtime: rec.mtime, bytes: rec.bytes });
      }
      for (const name of Files.names(ShippedFolder)) {
        if (Store.known.has(name)) continue;
        const bytes = Files.read(ShippedFolder + '/' + name);
        const mtime = Files.time(ShippedFolder + '/' + name);
        Store.writeLocal(name, bytes, mtime);
        Store.known.set(name, { mtime, bytes, shipped: true });
      }
    },

    // Levels another page of this site stored since: before a file dialog, so that it lists them.
    async refresh() {
      if (!await Store.connection()) return;
      let stored;
      try { stored = await Store.records(); } catch (e) { return; }
      const here = Store.local();
      for (const name of Array.from(stored.keys())) {
        const rec = stored.get(name);
        const k = Store.known.get(name);
        if (k && k.mtime === rec.mtime && !k.shipped) continue;
        if (here.has(name) && (!k || here.get(name) !== k.mtime)) continue;  // changed here, not yet stored
        try {
          Store.writeLocal(name, rec.bytes, rec.mtime);
        } catch (e) {
          // The page's memory has no room for it: it and those after it stay in the store, unlisted here until a
          // later refresh finds room, and the program goes on; what it does next that needs room says "Disk full.".
          if (e.name === 'QuotaExceededError') return;
          throw e;
        }
        Store.known.set(name, { mtime: rec.mtime, bytes: rec.bytes });
      }
    },

    storing: 0,      // transactions under way, which leaving the page would lose

    // 0: nothing to do or stored; 1: the store is full; 2: the store refused.
    async persist() {
      Store.storing++;
      try {
        return await Store.store();
      } catch (e) {
        // The page's memory had no room to read the folder: nothing was stored, nothing deleted.
        if (isFull(e)) return 1;
        throw e;
      } finally {
        Store.storing--;
      }
    },

    async store() {
      const here = Store.local();
      const changed = [], removed = [];
      for (const name of Array.from(here.keys())) {
        const mtime = here.get(name);
        const k = Store.known.get(name);
        if (!k || k.mtime !== mtime) changed.push(name);
      }
      for (const name of Array.from(Store.known.keys())) {
        const k = Store.known.get(name);
        if (!here.has(name) && !k.shipped) removed.push(name);
      }
      Store.storedSome = false;
      if (!changed.length && !removed.length) return 0;
      const fresh = new Map(changed.map((n) => [n, { mtime: here.get(n), bytes: Files.read(LevelsFolder + '/' + n) }]));
      await Store.connection();
      let failure = Store.refused || (Store.db ? null : new Error('no store'));
      if (!failure) {
        failure = await new Promise((resolve) => {
          let tx;
          try {
            // Reported stored once it is on the disk, where the engine tells the two apart.
            tx = Store.db.transaction('Levels', 'readwrite', { durability: 'strict' });
          } catch (e) {
            if (e.name === 'UnknownError' || e.name === 'InvalidStateError') Store.drop();
            resolve(e);
            return;
          }
          try {
            const os = tx.objectStore('Levels');
            for (const name of Array.from(fresh.keys())) {
              const rec = fresh.get(name);
              os.put({ bytes: rec.bytes, mtime: rec.mtime }, name);
            }
            for (const name of removed) os.delete(name);
          } catch (e) {
            tx.abort();
            resolve(e);
            return;
          }
          // A request that fails, at once or later (a full store, a disk's error), aborts the whole transaction:
          // no handler here cancels its error, which would commit the others without it and report it stored.
          tx.oncomplete = () => resolve(null);
          tx.onabort = () => {
            if (tx.error && tx.error.name === 'UnknownError') Store.drop();
            resolve(tx.error || new Error('aborted'));
          };
        });
      }
      if (!failure) {
        // Best-effort storage may be cleared when the device runs short; a player's levels ask to be kept.
        if (navigator.storage && navigator.storage.persist && !Store.askedToKeep) {
          Store.askedToKeep = true;
          navigator.storage.persist().catch(() => {});
        }
        for (const name of Array.from(fresh.keys())) {
          const rec = fresh.get(name);
          Store.known.set(name, rec);
        }
        for (const name of removed) Store.known.delete(name);
        Store.storedSome = fresh.size > 0;
        return 0;
      }
      // Back to what the store holds: the old level stays, here as there.
      for (const name of changed) {
        const k = Store.known.get(name);
        if (k) Store.writeLocal(name, k.bytes, k.mtime);
        else Files.remove(LevelsFolder + '/' + name);
      }
      for (const name of removed) {
        const k = Store.known.get(name);
        Store.writeLocal(name, k.bytes, k.mtime);
      }
      return isFull(failure) ? 1 : 2;
    },
  };

  // Whether a failure is the device's room running out: over the quota, or a disk that is full for real, which
  // Chromium reports as an UnknownError whose message names its file error.
  function isFull(e) {
    return !!e && (e.name === 'QuotaExceededError' || /NO_SPACE|no space left|ENOSPC/i.test(String(e.message)));
  }

  // ---- levels to and from the computer ----

  function levelNames() {
    return Files.names(LevelsFolder).filter((n) => /\.dat$/i.test(n))
      .sort((a, b) => a.toLowerCase() < b.toLowerCase() ? -1 : 1);
  }

  // Far above a level's 1600 bytes, and far below what a page's memory takes: a larger file is no level, and it is
  // never read whole.
  const LargestImport = 64 * 1024;

  async function importLevels(files) {
    for (const file of files) {
      const name = file.name.replace(/[\\/]/g, '_');
      if (!name || name === '.' || name === '..') continue;
      if (file.size > LargestImport) {
        await Coil.wait(Coil.errorBox(Coil.title, name + ' is not added: it holds ' + Math.ceil(file.size / 1024) +
          ' KB, and a level file holds 1600 bytes.'));
        continue;
      }
      const bytes = new Uint8Array(await file.arrayBuffer());
      const path = LevelsFolder + '/' + name;
      // Another page of this site may have stored a level of that name since this one read the store.
      await Coil.wait(Store.refresh());
      if (Files.time(path) >= 0) {
        const answer = await Coil.wait(Coil.question('Add a level', name + ' already exists.\nDo you want to replace it?',
          ['Yes', 'No'], 1));
        if (answer !== 0) continue;
      }
      try {
        Files.write(path, bytes, Date.now());
      } catch (e) {
        await Coil.wait(Coil.errorBox(Coil.title, isFull(e) ? 'Disk full.' : 'File access denied.'));
        return;
      }
      const outcome = await Coil.wait(Store.persist());
      if (outcome) {
        await Coil.wait(Coil.errorBox(Coil.title, outcome === 1 ? 'Disk full.' : 'File access denied.'));
        return;
      }
      Coil.notice(name + ' is added to your levels' + (Coil.program === 'Coilrun' ? ': it is listed from the next start (reload the page).' : '.'));
    }
  }

  function downloadLevel(name) {
    const bytes = Files.read(LevelsFolder + '/' + name);
    const url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    const a = document.createElement('a');
    document.body.appendChild(a);
    a.href = url;
    a.download = name;
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 10000);
  }

  async function chooseDownload() {
    const names = levelNames();
    const picked = await Coil.wait(Coil.fileDialog(false, 'Download a level', 'Dat File (*.dat)', names, ''));
    if (!picked) return;
    if (names.indexOf(picked) < 0) {
      await Coil.wait(Coil.errorBox(Coil.title, 'File not found.'));
      return;
    }
    downloadLevel(picked);
  }

  // ---- start-up ----

  // Coilwork's field changed by the player since the level was last stored: a press or a tap on it. The page does
  // not see whether a press changed a cell, so it takes every one as a change.
  let Unsaved = false;

  function start() {
    if (Coil.program === 'Coilwork') {
      document.addEventListener('mousedown', (e) => { if (e.target.closest('canvas.coil-image')) Unsaved = true; }, true);
      document.addEventListener('touchend', (e) => { if (e.target.closest('canvas.coil-image')) Unsaved = true; }, true);
    }
    // Leaving the page while a level is on its way to the store, or with changes not stored, asks first.
    window.addEventListener('beforeunload', (e) => {
      if (!Store.storing && !Unsaved) return;
      e.preventDefault();
      e.returnValue = '';
    });
    const importInput = document.getElementById('coil-import');
    if (importInput) {
      importInput.addEventListener('change', () => {
        const files = Array.from(importInput.files);
        importInput.value = '';
        Coil.whenFree(() => importLevels(files));
      });
    }
    const exportButton = document.getElementById('coil-export');
    if (exportButton) exportButton.addEventListener('click', () => Coil.whenFree(chooseDownload));
    Store.fetch();
    Module.preRun = Module.preRun || [];
    Module.preRun.push(() => {
      addRunDependency('coil-levels');
      Store.reading.then(() => removeRunDependency('coil-levels'));
    });
    const initialized = Module.onRuntimeInitialized;
    Module.onRuntimeInitialized = () => {
      try { Store.load(); } catch (e) { Store.refused = Store.unread = e; }
      if (Store.unread) {
        Coil.notice('The levels you keep in this browser could not be read (' + Store.unread + '), so they are not ' +
          'listed: nothing is deleted, and saving is refused until they can be read. Reload the page to try again.');
      }
      if (initialized) initialized();
    };
  }

  return {
    start,
    names: levelNames,
    refresh: () => Store.refresh(),
    // What the program wrote, to the store: the editor's field is saved once a level it wrote is stored.
    async persist() {
      const outcome = await Store.persist();
      if (outcome === 0 && Store.storedSome) Unsaved = false;
      return outcome;
    },
    unsaved: () => Unsaved,
    discard: () => { Unsaved = false; },
    // For the tests: the page's files.
    files: Files,
  };
})();

if (typeof Module !== 'undefined' && Module['coilProgram']) CoilLevels.start();
