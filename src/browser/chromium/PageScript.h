#pragma once

// The helper the backend installs once in its own isolated world of every frame it touches.
// Scripts of that world see the page's elements but none of the page's own script objects, so
// writes go through the browser's native property setters even when a page overrides them on its
// elements (as script frameworks with controlled inputs do); the events dispatched here still
// reach the page's listeners.
//
// Elements are handed out in lists (one per elements() call); every element is described by
//   [id, name, type, value, checked, length, selectedIndex, optionTexts, predictable, form]
// (the last two once a fill asked for them, through readAll(true) or traits()),
// where predictable says that the browser's own effect of a click on it is known (a check box
// toggles, a radio button checks itself and unchecks its group, a select or text field does
// nothing) as long as no page code listens, and form is the index of its form (-1: none), which
// with the name makes a radio button's group. The helper remembers, per list, the description
// the program believes, so that after a batch of writes and clicks it can answer with only the
// elements whose state differs from that belief.
//
// The name of the program's world in every frame.
inline constexpr const char* kPageWorldName = "bramblequill";

inline constexpr const char* kPageHelperScript = R"JS(
(() => {
  if (globalThis.__bramblequill) return true;
  const tags = ['input', 'select', 'textarea', 'button'];
  const S = (v) => (v === undefined || v === null) ? '' : String(v);
  const quietTypes = new Set(['checkbox', 'radio', 'text', 'password', 'hidden', 'email', 'search', 'tel',
                              'url', 'number']);
  // An element without a click behaviour of its own hands the click to an ancestor that has one
  // (a link navigates, a label clicks its control, a button submits, a summary opens).
  const handsOnClick = 'a[href], area[href], label, button, summary';
  const predictable = (e) => {
    if (e.matches(':disabled')) return 0;
    if (e instanceof HTMLInputElement) {
      const type = S(e.type);
      if (!quietTypes.has(type)) return 0;
      if (type === 'checkbox' || type === 'radio') return 1;
    } else if (!(e instanceof HTMLSelectElement || e instanceof HTMLTextAreaElement)) {
      return 0;
    }
    return e.parentElement && e.parentElement.closest(handsOnClick) ? 0 : 1;
  };
  // The index of an element's form among the document's forms, from a table made once per call
  // (a search of the forms per element costs more than reading the element).
  const formIndexer = () => {
    const forms = new Map();
    for (let i = 0; i < document.forms.length; ++i) forms.set(document.forms[i], i);
    return (e) => (e.form && forms.has(e.form)) ? forms.get(e.form) : -1;
  };
  const traits = (e, formOf) => [predictable(e), formOf(e)];
  const optionTexts = (e) => {
    const texts = [];
    const options = e.options;
    for (let k = 0; k < options.length; ++k) texts.push(S(options[k].text));
    return texts;
  };
  const describe = (e, withTexts, formOf) => {
    const select = e instanceof HTMLSelectElement;
    const d = [S(e.id), S(e.name), S(e.type), select ? '' : S(e.value), e.checked ? 1 : 0,
               select ? e.options.length : 0, select ? e.selectedIndex : -1, []];
    if (B.withTraits) d.push(...traits(e, formOf));
    if (select && withTexts) d[7] = optionTexts(e);
    return d;
  };
  // Compares without building a description: this runs over every element after each click.
  const differs = (e, b, select) => e.id !== b[0] || e.name !== b[1] || e.type !== b[2] ||
    (select ? e.options.length !== b[5] || e.selectedIndex !== b[6]
            : e.value !== b[3] || (e.checked ? 1 : 0) !== b[4]);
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
  const B = globalThis.__bramblequill = {lists: [], beliefs: [], tags: []};
  B.read = (tag) => {
    const elements = Array.from(document.getElementsByTagName(tags[tag]));
    const formOf = formIndexer();
    const described = elements.map((e) => describe(e, true, formOf));
    B.lists.push(elements);
    B.tags.push(tag);
    // What the program believes of each element: the first seven items of its description (the
    // description itself, which is sent before anything changes it).
    B.beliefs.push(described);
    return [B.lists.length - 1, described];
  };
  // With traits: when a fill is coming.
  B.readAll = (withTraits) => {
    if (withTraits) B.withTraits = true;
    return [0, 1, 2, 3].map((tag) => B.read(tag));
  };
  // Only a fill needs the last two items: from now on every description has them, and the lists
  // read so far get theirs here.
  B.traits = () => {
    B.withTraits = true;
    const formOf = formIndexer();
    return B.lists.map((list) => list.map((e) => traits(e, formOf)));
  };
  // ops: [list, index, code, argument]; 0 value, 1 checked, 2 selectedIndex, 3 click.
  B.run = (ops, wantChanges) => {
    let failed = 0;
    for (const [l, i, code, arg] of ops) {
      const e = B.lists[l] && B.lists[l][i];
      const belief = B.beliefs[l] && B.beliefs[l][i];
      if (!e) { ++failed; continue; }
      try {
        if (code === 0) { setter(e, 'value').call(e, arg); belief[3] = arg; fire(e); }
        else if (code === 1) { setter(e, 'checked').call(e, !!arg); belief[4] = arg ? 1 : 0; fire(e); }
        else if (code === 2) { setter(e, 'selectedIndex').call(e, arg); belief[6] = arg; fire(e); }
        else if (code === 3) { e.click(); }
      } catch (err) { ++failed; }
    }
    const changes = [];
    if (wantChanges) {
      const formOf = formIndexer();
      B.lists.forEach((list, l) => {
        const beliefs = B.beliefs[l];
        const select = B.tags[l] === 1;
        for (let i = 0; i < list.length; ++i) {
          const e = list[i];
          const was = beliefs[i];
          if (!differs(e, was, select)) continue;
          const now = describe(e, false, formOf);
          now[7] = now[5] !== was[5] ? optionTexts(e) : null;
          beliefs[i] = now.slice(0, 7);
          changes.push([l, i, now]);
        }
      });
    }
    return [failed, changes];
  };
  return true;
})()
)JS";
