#pragma once

#include <QString>

// The helper a backend installs once in the program's own world of every frame it touches (an
// isolated world, a sandbox). Scripts of that world see the page's elements but none of the page's
// own script objects, so writes go through the browser's native property setters even when a page
// overrides them on its elements (as script frameworks with controlled inputs do); the events
// dispatched here still reach the page's listeners.
//
// Every element the helper hands out gets a number (its handle) for the rest of the document's
// life. An element is described by
//   [id, name, type, value, checked, disabled, length, selectedIndex, optionTexts, form]
// (form: for a radio button the index of its form among the document's forms, -1 for none; with
// the name it makes the button's group; -1 for every other element). The helper keeps the last
// description it sent of each element (its belief, which is what the program holds as the page's
// state), and the collections of the four tags in the order a user sees them: document order, with
// the inputs of open shadow trees where their host stands.
//
// Each document object of the program is a reader t with beliefs of its own.
// read(t, fresh) answers [collections, changes]: the handles of each tag's collection, and
// [handle, description] for every element whose description differs from the belief (all of them,
// the first time, and whenever fresh: a reader's first read, as another process may have used its
// number before). The program may keep its name for the document's frame as __bramblequill.frame,
// where a script of the parent's world can find it through the frame's window. read(t, fresh, late)
// leaves out the look for open shadow trees, the read's most costly part on a large page, and reads
// as if there were none; look() answers 1 when there are some (and such a read was then wrong), else
// 0. The program has the look carried out while it works on what the read answered.
// run(t, ops, checked) carries out [handle, code, argument, checks] in order (code 0 value,
// 1 checked, 2 selectedIndex, 3 click, -1 nothing: a check alone). With checked, before each
// operation it makes sure that what the program read since the operation before still holds; at the
// first that does not, it stops there and answers [its index, read()]. Otherwise it answers [-1] or,
// unchecked, [-1, read()]. run(t, ops, true, after, id) first looks whether the run named after
// was carried out whole; when it was not, it carries out nothing and answers [-2, read()].
// run(t, ops, true, after, id, true) was sent behind a look whose answer the program had not yet
// taken: unless that look found no shadow tree, it carries out nothing and answers [-3, read()], a
// read with the shadow trees.
// An operation's checks are a flat list: first the index of the first check that must be made
// whatever the counts of the page's changes say (those before it hold while no count has moved, see
// watched), then
//   0 tag length            the tag's collection has this many elements
//   1 tag index handle      the element at index of the tag's collection is this one
//   2 handle mask           these items of the element's description are as the belief has them
//   3 handle item value     this item of the element's description has this value
// where mask has bit k for item k of the description.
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
  // Elements are known by the index of their tag in tags (an element's tag never changes): asking
  // the element itself costs a sandbox's wrapper as much as reading a property.
  const inputTag = 0, selectTag = 1;
  const typeOf = (e, tag) => {
    const t = S(e.type);
    return (tag === inputTag && asText.has(t)) ? 'text' : t;
  };
  // Handles are the world's; beliefs belong to each reader (a document object of the program),
  // since a world may serve one after another.
  const B = globalThis.__bramblequill = {els: [], tags: [], handles: new Map(), shadow: false, cols: null,
                                         readers: new Map()};
  const handleOf = (e, tag) => {
    let h = B.handles.get(e);
    if (h === undefined) {
      h = B.els.length;
      B.els.push(e);
      B.tags.push(tag);
      B.handles.set(e, h);
    }
    return h;
  };
  // A reader's beliefs stay until later readers push them out: the last few are kept, so a reader
  // need not say when it is done (a script of its own for that costs Firefox as much as a read). One
  // that comes back after that believes nothing, and is told everything again.
  const keptReaders = 16;
  const beliefOf = (t) => {
    let belief = B.readers.get(t);
    if (!belief) {
      if (B.readers.size >= keptReaders) B.readers.delete(B.readers.keys().next().value);
      B.readers.set(t, belief = []);
    }
    return belief;
  };
  B.drop = (t) => { B.readers.delete(t); };
  // The forms are looked up at the first radio button: most pages have none.
  const formIndexer = () => {
    let forms = null;
    return (e) => {
      if (!forms) {
        forms = new Map();
        const all = document.forms;
        for (let i = 0, n = all.length; i < n; ++i) forms.set(all[i], i);
      }
      const form = e.form;
      return (form && forms.has(form)) ? forms.get(form) : -1;
    };
  };
  const optionTexts = (e) => {
    const texts = [];
    const options = e.options;
    for (let k = 0; k < options.length; ++k) texts.push(S(options[k].text));
    return texts;
  };
  const item = (h, k) => {
    const e = B.els[h], select = B.tags[h] === selectTag;
    switch (k) {
      case 0: return S(e.id);
      case 1: return S(e.name);
      case 2: return typeOf(e, B.tags[h]);
      case 3: return select ? '' : S(e.value);
      case 4: return e.checked ? 1 : 0;
      case 5: return e.matches(':disabled') ? 1 : 0;
      case 6: return select ? e.options.length : 0;
      case 7: return select ? e.selectedIndex : -1;
      case 8: return select ? optionTexts(e) : [];
    }
    return null;
  };
  // item() item by item, written out: a read describes every element of the page, and the engine
  // runs this once, before it has compiled anything of it.
  // Where no fieldset is disabled, an element's own attribute says whether it is; a shadow tree may
  // hold a fieldset of its own.
  const describe = (h, formOf, plainDisabled) => {
    const e = B.els[h], tag = B.tags[h];
    const disabled = (plainDisabled ? e.disabled : e.matches(':disabled')) ? 1 : 0;
    if (tag === selectTag) {
      return [S(e.id), S(e.name), S(e.type), '', 0, disabled, e.options.length, e.selectedIndex, optionTexts(e), -1];
    }
    const type = typeOf(e, tag);
    return [S(e.id), S(e.name), type, S(e.value), e.checked ? 1 : 0, disabled, 0, -1, [],
            type === 'radio' ? formOf(e) : -1];
  };
  const same = (a, b) => {
    if (!Array.isArray(a)) return a === b;
    if (!Array.isArray(b) || a.length !== b.length) return false;
    for (let i = 0; i < a.length; ++i) if (a[i] !== b[i]) return false;
    return true;
  };
  // A description goes to the program without the items at the end that hold what nearly every
  // element holds (no value, unchecked, enabled, no options, no form looked up): a third of a
  // read's answer on a form before it is filled.
  const usual = ['', 0, 0, 0, -1, null, -1];
  const shortened = (d) => {
    let n = d.length;
    while (n > 3 && (n === 9 ? d[8].length === 0 : d[n - 1] === usual[n - 4])) --n;
    return n === d.length ? d : d.slice(0, n);
  };
  const sameDescription = (a, b) => {
    for (let k = 0; k < 10; ++k) if (k !== 8 && a[k] !== b[k]) return false;
    return same(a[8], b[8]);
  };
  // Open shadow trees: where there are none (nearly every page) the browser's live collections
  // serve; else the elements are gathered in the order a user sees them, again whenever the tree
  // changed.
  // Only these elements and custom elements (whose names have a hyphen) can be shadow hosts, and a
  // shadow tree inside another has its outermost host in the document: the look passes over every
  // other element without touching it (labels, options, cells: most of a large form).
  const hostTags = ['div', 'span', 'section', 'article', 'aside', 'blockquote', 'body', 'footer', 'header', 'main',
                    'nav', 'p', 'h1', 'h2', 'h3', 'h4', 'h5', 'h6'];
  const customTagPath = "//*[contains(local-name(), '-')]";
  const hostTagList = hostTags.join(', ');
  const hasShadow = () => {
    const c = document.querySelectorAll(hostTagList); // one walk of the document for them all
    for (let i = 0, n = c.length; i < n; ++i) if (c[i].shadowRoot) return true;
    const custom = document.evaluate(customTagPath, document, null, XPathResult.ORDERED_NODE_SNAPSHOT_TYPE, null);
    for (let i = 0, n = custom.snapshotLength; i < n; ++i) if (custom.snapshotItem(i).shadowRoot) return true;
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
    for (const r of roots) B.observer.observe(r, watched);
    return out;
  };
  // The page's changes of structure (elements added, removed or moved), of the attributes behind
  // id, name and type, and of the text in options are counted, in the document and the open shadow
  // trees gathered: while a count stands, every collection and every list's length, or every
  // element's id, name and type, or (nothing moved either) every option's text, is as it was. The
  // counts move in the observer's own call too, which comes in a microtask after a handler's change.
  const watched = {childList: true, subtree: true, characterData: true, attributes: true,
                   attributeFilter: ['id', 'name', 'type', 'multiple']};
  const movesElements = (r) => {
    // Text a handler writes (a counter, a message) moves no element.
    for (const n of r.addedNodes) if (n.nodeType === 1) return true;
    for (const n of r.removedNodes) if (n.nodeType === 1) return true;
    return false;
  };
  const inOption = (n) => {
    const e = n.nodeType === 1 ? n : n.parentElement;
    return !!e && !!e.closest('option');
  };
  const count = (records) => {
    for (const r of records) {
      if (r.type === 'attributes') ++B.renames;
      else if (r.type === 'childList' && movesElements(r)) ++B.moves;
      else if (inOption(r.target)) ++B.retexts;
    }
  };
  const counted = () => count(B.observer.takeRecords());
  const watch = () => {
    if (B.observer) return;
    B.moves = 0;
    B.renames = 0;
    B.retexts = 0;
    B.observer = new MutationObserver(count);
    B.observer.observe(document, watched);
  };
  const collections = () => {
    if (!B.shadow) return B.live;
    counted();
    if (!B.cols || B.colsAt !== B.moves) {
      B.cols = gather();
      B.colsAt = B.moves;
    }
    return B.cols;
  };
  // What the last look found stays for a run sent behind it before its answer came (see run()).
  B.look = () => {
    B.looked = -1;
    return (B.looked = hasShadow() ? 1 : 0);
  };
  B.read = (t, fresh, late) => {
    if (fresh) B.readers.delete(t);
    const belief = beliefOf(t);
    watch();
    B.live = tags.map((t) => document.getElementsByTagName(t));
    B.shadow = !late && hasShadow();
    B.cols = null;
    const cols = collections();
    counted();
    belief.movesAt = B.moves;
    belief.renamesAt = B.renames;
    belief.retextsAt = B.retexts;
    const formOf = formIndexer();
    const plainDisabled = !B.shadow && !document.querySelector('fieldset[disabled]');
    const handles = cols.map((c, tag) => Array.from(c, (e) => handleOf(e, tag)));
    const changes = [];
    for (let h = 0; h < B.els.length; ++h) {
      const now = describe(h, formOf, plainDisabled);
      const was = belief[h];
      if (was && sameDescription(was, now)) continue;
      belief[h] = now;
      changes.push([h, shortened(now)]);
    }
    return [handles, changes];
  };
  const holds = (c, belief) => {
    // Unmoved, the collections are those the reader read, which its checks of them repeat (asking a
    // live collection after a write would have the browser walk the document again); unrenamed, so
    // are the ids, names and types.
    counted();
    const cols = belief.movesAt !== B.moves ? collections() : null;
    const renamed = belief.renamesAt !== B.renames;
    // Where no count moved, the checks the counts stand for are passed over.
    for (let i = cols || renamed || belief.retextsAt !== B.retexts ? 1 : c[0]; i < c.length;) {
      switch (c[i]) {
        case 0:
          if (cols && cols[c[i + 1]].length !== c[i + 2]) return false;
          i += 3;
          break;
        case 1:
          if (cols && cols[c[i + 1]][c[i + 2]] !== B.els[c[i + 3]]) return false;
          i += 4;
          break;
        case 2: {
          const h = c[i + 1], e = B.els[h], b = belief[h], mask = c[i + 2];
          if (!b) return false;
          // What nearly every check asks, written out (see describe()).
          if (renamed) {
            if ((mask & 1) && S(e.id) !== b[0]) return false;
            if ((mask & 2) && S(e.name) !== b[1]) return false;
            if ((mask & 4) && typeOf(e, B.tags[h]) !== b[2]) return false;
          }
          if (mask & ~7) for (let k = 3; k < 9; ++k) if ((mask & (1 << k)) && !same(item(h, k), b[k])) return false;
          i += 3;
          break;
        }
        case 3:
          if (!same(item(c[i + 1], c[i + 2]), c[i + 3])) return false;
          i += 4;
          break;
        default:
          return false;
      }
    }
    return true;
  };
  const fire = (e) => {
    e.dispatchEvent(new Event('input', {bubbles: true}));
    e.dispatchEvent(new Event('change', {bubbles: true}));
  };
  // A list's own handling of a click from a script opens nothing, yet Chromium lays the whole page
  // out for it: after every write of a fill, which made that quadratic in the fields. It is turned
  // off at the very end of the click's way, on the window, where every listener of the page's own
  // has heard the click as it was (one that stops it keeps the browser's handling). Not where the
  // click goes on to a link, label, button or summary around the list: that one acts on it.
  const quietClick = (ev) => ev.preventDefault();
  const handedOn = 'a[href], area[href], label, button, summary';
  const clickGoesOn = (e) => {
    for (let n = e; n; n = n.getRootNode().host) if (n.closest(handedOn)) return true;
    return false;
  };
  const click = (e, tag) => {
    if (tag !== selectTag || clickGoesOn(e)) return e.click();
    window.addEventListener('click', quietClick);
    try { e.click(); } finally { window.removeEventListener('click', quietClick); }
  };
  // This world sees none of the page's own properties, so a plain assignment is the browser's setter.
  const act = (h, code, arg) => {
    const e = B.els[h];
    if (code === 0) { e.value = arg; fire(e); }
    else if (code === 1) { e.checked = !!arg; fire(e); }
    else if (code === 2) { e.selectedIndex = arg; fire(e); }
    else if (code === 3) click(e, B.tags[h]);
  };
  // A run sent before the one ahead of it had answered names that one (after) and itself (id): it
  // carries out nothing unless the run ahead, in this document or in another of the page's, has
  // already carried out all of its own, so runs keep the order of a fill that waits for each. A run
  // carried out whole says so with a listener on its window that cancels an event named after it:
  // events reach the listeners of every world, where the worlds' own objects do not (Firefox keeps
  // each sandbox's properties, even those set on a window, from every other), and nobody else knows
  // the name. A frame of another origin cannot be looked into: a run behind one is left for the
  // program to send again.
  const ranEvent = (id) => 'bramblequill-ran-' + id;
  const ranAnywhere = (id) => {
    const asked = (w) => {
      try {
        if (!w.dispatchEvent(new Event(ranEvent(id), {cancelable: true}))) return true;
      } catch (err) {}
      let n = 0;
      try { n = w.frames.length; } catch (err) {}
      for (let i = 0; i < n; ++i) if (asked(w.frames[i])) return true;
      return false;
    };
    return asked(top);
  };
  const sayRan = (id) => window.addEventListener(ranEvent(id), (ev) => ev.preventDefault());
  B.run = async (t, ops, checked, after, id, unlooked) => {
    if (unlooked && B.looked !== 0) return [-3, B.read(t)];
    if (after && !ranAnywhere(after)) return [-2, B.read(t)];
    const belief = beliefOf(t);
    for (let k = 0; k < ops.length; ++k) {
      const [h, code, arg, checks] = ops[k];
      if (checked && checks && !holds(checks, belief)) return [k, B.read(t)];
      if (code < 0) continue;
      try { act(h, code, arg); } catch (err) {}
      // What the page's handlers left for later (a framework renders in a microtask) is done before
      // the next check, as it would be before the next command.
      await null;
    }
    if (id) sayRan(id);
    return checked ? [-1] : [-1, B.read(t)];
  };
  return true;
})()
)JS";

// The helper as it goes to the page: the same script without its comments.
const QString& PageHelperSource();
