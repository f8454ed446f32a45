#pragma once

// The helper a backend installs once in the program's own world of every frame it touches (an
// isolated world, a sandbox). Scripts of that world see the page's elements but none of the page's
// own script objects, so writes go through the browser's native property setters even when a page
// overrides them on its elements (as script frameworks with controlled inputs do); the events
// dispatched here still reach the page's listeners.
//
// Every element the helper hands out gets a number (its handle) for the rest of the document's
// life. An element is described by
//   [id, name, type, value, checked, disabled, length, selectedIndex, optionTexts, form]
// (form: the index of its form among the document's forms, -1 for none; with the name it makes a
// radio button's group). The helper keeps the last description it sent of each element (its
// belief, which is what the program holds as the page's state), and the collections of the four
// tags in the order a user sees them: document order, with the inputs of open shadow trees where
// their host stands.
//
// Each document object of the program is a reader t with beliefs of its own.
// read(t) answers [collections, changes]: the handles of each tag's collection, and
// [handle, description] for every element whose description differs from the belief (all of them,
// the first time). run(t, ops, checked) carries out [handle, code, argument, checks] in order (code 0
// value, 1 checked, 2 selectedIndex, 3 click, -1 nothing: a check alone). With checked, before each
// operation it makes sure that what the program read since the operation before still holds; at the
// first that does not, it stops there and answers [its index, read()]. Otherwise it answers [-1] or,
// unchecked, [-1, read()]. A check is a flat list of
//   0 tag length            the tag's collection has this many elements
//   1 tag index handle      the element at index of the tag's collection is this one
//   2 handle mask           these items of the element's description are as the belief has them
//   3 handle item value     this item of the element's description has this value
// where mask has bit k for item k of the description.
//
// run(t, ops, true) may also go as stage(t, ops) and the quiet script below in the page's own world
// (where the browser offers the console's command line functions), with writes held back where no
// page script can see the order; finish() answers where that script did not (it starts the staged
// run in order if nothing started it).
//
// The name of the program's world in every frame.
inline constexpr const char* kPageWorldName = "bramblequill";

inline constexpr const char* kPageHelperScript = R"JS(
(() => {
  if (globalThis.__bramblequill) return true;
  const tags = ['input', 'select', 'textarea', 'button'];
  const S = (v) => (v === undefined || v === null) ? '' : String(v);
  // Input types the original engine did not know, which it reported (and pages were saved) as text.
  const asText = new Set(['email', 'tel', 'url', 'search', 'number', 'date', 'time', 'month', 'week',
                          'datetime-local', 'color', 'range']);
  const typeOf = (e) => {
    const t = S(e.type);
    return (e instanceof HTMLInputElement && asText.has(t)) ? 'text' : t;
  };
  // Handles are the world's; beliefs belong to each reader (a document object of the program),
  // since a world may serve one after another.
  const B = globalThis.__bramblequill = {els: [], handles: new Map(), shadow: false, cols: null, readers: new Map()};
  const handleOf = (e) => {
    let h = B.handles.get(e);
    if (h === undefined) {
      h = B.els.length;
      B.els.push(e);
      B.handles.set(e, h);
    }
    return h;
  };
  const beliefOf = (t) => {
    let belief = B.readers.get(t);
    if (!belief) B.readers.set(t, belief = []);
    return belief;
  };
  B.drop = (t) => { B.readers.delete(t); };
  const formIndexer = () => {
    const forms = new Map();
    for (let i = 0; i < document.forms.length; ++i) forms.set(document.forms[i], i);
    return (e) => (e.form && forms.has(e.form)) ? forms.get(e.form) : -1;
  };
  const optionTexts = (e) => {
    const texts = [];
    const options = e.options;
    for (let k = 0; k < options.length; ++k) texts.push(S(options[k].text));
    return texts;
  };
  const item = (e, k) => {
    if (B.ahead && (k === 3 || k === 7) && B.ahead.has(e)) return B.ahead.get(e);
    const select = e instanceof HTMLSelectElement;
    switch (k) {
      case 0: return S(e.id);
      case 1: return S(e.name);
      case 2: return typeOf(e);
      case 3: return select ? '' : S(e.value);
      case 4: return e.checked ? 1 : 0;
      case 5: return e.matches(':disabled') ? 1 : 0;
      case 6: return select ? e.options.length : 0;
      case 7: return select ? e.selectedIndex : -1;
      case 8: return select ? optionTexts(e) : [];
    }
    return null;
  };
  const describe = (e, formOf) => [item(e, 0), item(e, 1), item(e, 2), item(e, 3), item(e, 4), item(e, 5),
                                   item(e, 6), item(e, 7), item(e, 8), formOf(e)];
  const same = (a, b) => {
    if (!Array.isArray(a)) return a === b;
    if (!Array.isArray(b) || a.length !== b.length) return false;
    for (let i = 0; i < a.length; ++i) if (a[i] !== b[i]) return false;
    return true;
  };
  // Open shadow trees: where there are none (nearly every page) the browser's live collections
  // serve; else the elements are gathered in the order a user sees them, again whenever the tree
  // changed.
  const hasShadow = () => {
    for (const e of document.getElementsByTagName('*')) if (e.shadowRoot) return true;
    return false;
  };
  const gather = () => {
    const out = [[], [], [], []];
    const roots = [];
    const visit = (node) => {
      for (let c = node.firstElementChild; c; c = c.nextElementSibling) element(c);
    };
    const element = (e) => {
      const t = tags.indexOf(e.localName);
      if (t >= 0) out[t].push(e);
      if (e.shadowRoot) {
        roots.push(e.shadowRoot);
        visit(e.shadowRoot);
        // Children no slot shows still belong to their form.
        for (let c = e.firstElementChild; c; c = c.nextElementSibling) if (!c.assignedSlot) element(c);
      } else if (e.localName === 'slot' && e.getRootNode() instanceof ShadowRoot) {
        const assigned = e.assignedElements();
        if (assigned.length) for (const a of assigned) element(a); else visit(e);
      } else {
        visit(e);
      }
    };
    visit(document);
    if (!B.observer) B.observer = new MutationObserver(() => {});
    for (const r of roots) B.observer.observe(r, {childList: true, subtree: true});
    B.observer.observe(document, {childList: true, subtree: true});
    B.observer.takeRecords();
    return out;
  };
  const collections = () => {
    if (!B.shadow) return B.live;
    if (!B.cols || B.observer.takeRecords().length) B.cols = gather();
    return B.cols;
  };
  B.read = (t) => {
    const belief = beliefOf(t);
    B.live = tags.map((t) => document.getElementsByTagName(t));
    B.shadow = hasShadow();
    B.cols = null;
    const cols = collections();
    const formOf = formIndexer();
    const handles = cols.map((c) => Array.from(c, handleOf));
    const changes = [];
    for (let h = 0; h < B.els.length; ++h) {
      const now = describe(B.els[h], formOf);
      const was = belief[h];
      if (was && was.every((v, k) => same(v, now[k]))) continue;
      belief[h] = now;
      changes.push([h, now]);
    }
    return [handles, changes];
  };
  const holds = (c, belief) => {
    const cols = collections();
    for (let i = 0; i < c.length;) {
      switch (c[i]) {
        case 0:
          if (cols[c[i + 1]].length !== c[i + 2]) return false;
          i += 3;
          break;
        case 1:
          if (cols[c[i + 1]][c[i + 2]] !== B.els[c[i + 3]]) return false;
          i += 4;
          break;
        case 2: {
          const e = B.els[c[i + 1]], b = belief[c[i + 1]], mask = c[i + 2];
          if (!b) return false;
          for (let k = 0; k < 9; ++k) if ((mask & (1 << k)) && !same(item(e, k), b[k])) return false;
          i += 3;
          break;
        }
        case 3:
          if (!same(item(B.els[c[i + 1]], c[i + 2]), c[i + 3])) return false;
          i += 4;
          break;
        default:
          return false;
      }
    }
    return true;
  };
  // Native setters by prototype and property, looked up once.
  const setters = new Map();
  const setter = (e, p) => {
    const prototype = Object.getPrototypeOf(e);
    let known = setters.get(prototype);
    if (!known) setters.set(prototype, known = new Map());
    if (known.has(p)) return known.get(p);
    let found = null;
    for (let o = prototype; o && !found; o = Object.getPrototypeOf(o)) {
      const d = Object.getOwnPropertyDescriptor(o, p);
      if (d && d.set) found = d.set;
    }
    known.set(p, found);
    return found;
  };
  const fire = (e) => {
    e.dispatchEvent(new Event('input', {bubbles: true}));
    e.dispatchEvent(new Event('change', {bubbles: true}));
  };
  const act = (e, code, arg) => {
    if (code === 0) { setter(e, 'value').call(e, arg); fire(e); }
    else if (code === 1) { setter(e, 'checked').call(e, !!arg); fire(e); }
    else if (code === 2) { setter(e, 'selectedIndex').call(e, arg); fire(e); }
    else if (code === 3) e.click();
  };
  B.run = async (t, ops, checked) => {
    const belief = beliefOf(t);
    for (let k = 0; k < ops.length; ++k) {
      const [h, code, arg, checks] = ops[k];
      if (checked && checks && !holds(checks, belief)) return [k, B.read(t)];
      if (code < 0) continue;
      try { act(B.els[h], code, arg); } catch (err) {}
      // What the page's handlers left for later (a framework renders in a microtask) is done before
      // the next check, as it would be before the next command.
      await null;
    }
    return checked ? [-1] : [-1, B.read(t)];
  };
  // Chromium lays the whole page out for a click that follows a change of a text or a selection,
  // so a fill that alternates them spends most of its time there. Where no page script can see
  // the order (the page's world found no listener that the operations can set off, see quiet()),
  // the text and selection writes whose effect is certain are held back and carried out after the
  // other operations: the page ends as the given order would have left it, and each check is made
  // against the state that order would have had then (held writes count as made).
  const clickHandedOn = 'a[href], area[href], label, button, summary, details';
  const plainClick = (e) => {
    if (e.matches(':disabled') || (e.parentElement && e.parentElement.closest(clickHandedOn))) return false;
    if (e instanceof HTMLSelectElement || e instanceof HTMLTextAreaElement) return true;
    return e instanceof HTMLInputElement && ['checkbox', 'radio', 'text', 'password', 'search', 'tel'].includes(e.type);
  };
  // The value a held write leaves, when it is certain (nothing sanitizes it); undefined otherwise.
  const heldEffect = (e, code, arg) => {
    if (code === 0) {
      const text = String(arg);
      if (e instanceof HTMLTextAreaElement) return text.includes('\r') ? undefined : text;
      if (e instanceof HTMLInputElement && ['text', 'password', 'search', 'tel'].includes(e.type))
        return /[\r\n]/.test(text) ? undefined : text;
    } else if (code === 2 && e instanceof HTMLSelectElement) {
      return arg >= 0 && arg < e.options.length ? arg : -1;
    }
    return undefined;
  };
  const runAhead = async (t, ops) => {
    const belief = beliefOf(t);
    for (const [h, code] of ops) if (code === 3 && !plainClick(B.els[h])) return B.run(t, ops, true);
    const held = [];
    B.ahead = new Map();
    const release = () => {
      B.ahead = null;
      for (const [e, code, arg] of held) { try { act(e, code, arg); } catch (err) {} }
      held.length = 0;
    };
    for (let k = 0; k < ops.length; ++k) {
      const [h, code, arg, checks] = ops[k];
      if (checks && !holds(checks, belief)) { release(); return [k, B.read(t)]; }
      if (code < 0) continue;
      const e = B.els[h];
      const effect = heldEffect(e, code, arg);
      if (effect !== undefined) {
        held.push([e, code, arg]);
        B.ahead.set(e, effect);
        continue;
      }
      if (code === 0 || code === 2) {
        // A write that is not held may change the page's tree (a hidden input's value is its
        // attribute, which the page's mutation observers see): what was held goes first.
        release();
        B.ahead = new Map();
      }
      try { act(e, code, arg); } catch (err) {}
      await null;
    }
    release();
    return [-1];
  };
  // A checked run staged, to be started by the quiet script in the page's own world (which then
  // answers with the run's answer) or else by finish().
  B.stage = (t, ops) => { B.staged = {t, ops}; B.result = null; return true; };
  document.addEventListener('bramblequill-quiet', () => {
    const s = B.staged;
    if (!s) return;
    B.staged = null;
    B.result = (B.shadow ? B.run(s.t, s.ops, true) : runAhead(s.t, s.ops)).then((answer) => {
      document.dispatchEvent(new CustomEvent('bramblequill-done', {detail: JSON.stringify([answer])}));
      return answer;
    });
  });
  B.finish = async () => {
    const s = B.staged;
    B.staged = null;
    return s ? B.run(s.t, s.ops, true) : (B.result || [-2]);
  };
  return true;
})()
)JS";

// Run in the page's own world with the console's command line functions, just after stage(): when
// no listener of the page's own that the fill's writes and clicks could set off is on the window,
// the document, a field or anything a field's events pass, it has the staged run start at once with
// writes held back (in the same task, so no page script runs in between) and answers with the run's
// answer, as JSON text; else it answers false and leaves the run to finish().
inline constexpr const char* kPageQuietScript = R"JS(
(() => {
  if (typeof getEventListeners !== 'function') return false;
  // Events that no write or click of a run held ahead sets off (its clicks, on boxes, lists and
  // texts outside links, labels and buttons, send nothing but the click itself, focus nothing and
  // submit nothing).
  const harmless = new Set(['submit', 'reset', 'formdata', 'invalid', 'focus', 'blur', 'focusin', 'focusout',
    'mousedown', 'mouseup', 'mousemove', 'mouseover', 'mouseout', 'mouseenter', 'mouseleave', 'pointerdown',
    'pointerup', 'pointermove', 'pointerover', 'pointerout', 'pointerenter', 'pointerleave', 'pointercancel', 'load', 'DOMContentLoaded', 'readystatechange', 'beforeunload', 'unload', 'pagehide',
    'pageshow', 'visibilitychange', 'resize', 'scroll', 'scrollend', 'wheel', 'message', 'messageerror', 'storage',
    'popstate', 'hashchange', 'online', 'offline', 'error', 'unhandledrejection', 'rejectionhandled', 'keydown',
    'keyup', 'keypress', 'touchstart', 'touchmove', 'touchend', 'touchcancel', 'contextmenu', 'copy', 'cut',
    'paste', 'beforeprint', 'afterprint', 'languagechange', 'devicemotion', 'deviceorientation']);
  const heard = (n) => {
    const listeners = getEventListeners(n);
    for (const type in listeners) if (!harmless.has(type)) return true;
    return false;
  };
  if (heard(window) || heard(document)) return false;
  const seen = new Set([document]);
  for (const tag of ['input', 'select', 'textarea']) {
    for (const e of document.getElementsByTagName(tag)) {
      for (let n = e; n && !seen.has(n); n = n.assignedSlot || n.parentNode || n.host) {
        seen.add(n);
        if (heard(n)) return false;
      }
    }
  }
  return new Promise((resolve) => {
    document.addEventListener('bramblequill-done', (e) => resolve(e.detail), {once: true});
    document.dispatchEvent(new Event('bramblequill-quiet'));
  });
})()
)JS";
