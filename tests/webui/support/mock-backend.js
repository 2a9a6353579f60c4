'use strict';
// A stand-in for the native side: the window.__JUCE__ object that JUCE injects into the
// web view, answering native calls and relay requests the way the editor does, and
// recording every message the page posts. Runs inside the page (serialised by
// page.addInitScript), so it must not reference anything outside itself.

function installMockBackend(options) {
  const opts = options || {};

  const SLIDERS = {
    insplit: { start: 0, end: 127, interval: 1, value: 64, name: 'Input Split (Pass-Thru)' },
    intrans: { start: -3, end: 3, interval: 1, value: 1, name: 'Input Transpose (Oct)' },
    ksstart: { start: 0, end: 116, interval: 1, value: 24, name: 'KS Start Note' },
    regsplit: { start: 0, end: 127, interval: 1, value: 60, name: 'Register Split Point' },
    buffer: { start: 5, end: 100, interval: 0.01, value: 30, name: 'Buffer Window (ms)' },
    maxlow: { start: 0, end: 5, interval: 1, value: 3, name: 'Max Voices BELOW' },
    maxhigh: { start: 0, end: 5, interval: 1, value: 3, name: 'Max Voices ABOVE' },
    strumtime: { start: 0, end: 200, interval: 1, value: 40, name: 'Strum Time (ms)' },
    humanize: { start: 0, end: 100, interval: 1, value: 0, name: 'Humanize (%)' },
    lowlimit: { start: 0, end: 127, interval: 1, value: 21, name: 'Lowest Note' },
    highlimit: { start: 0, end: 127, interval: 1, value: 108, name: 'Highest Note' }
  };
  const TOGGLES = { ininvert: false, expand: true, bypass: false, limitrange: true };
  const COMBOS = {
    style: ['Spread (Cinematic)', 'Wide Spread', 'Cluster', 'Octave Stack', 'Bass Foundation', 'Mid Cut Wide',
      'Top Octave Sheen', 'Drop 2 (Thick)', 'Drop 3 (Open)', 'Power Chord', 'Power Chord 2', 'Rootless 9th'],
    mode: ['Buffered (Sorted)', 'Stream (Immediate)'],
    voicelead: ['Off', 'Smooth'],
    strum: ['Off', 'Up', 'Down', 'Alternate'],
    quantizeroot: ['C', 'C#', 'D', 'D#', 'E', 'F', 'F#', 'G', 'G#', 'A', 'A#', 'B'],
    quantizescale: ['Chromatic', 'Major', 'Minor', 'Harmonic Minor', 'Melodic Minor', 'Pentatonic Major',
      'Pentatonic Minor', 'Blues', 'Dorian', 'Phrygian', 'Lydian', 'Mixolydian', 'Locrian', 'Whole Tone',
      'Diminished (Whole-Half)', 'Diminished (Half-Whole)']
  };
  const PARAMETER_IDS = ['bypass', 'panic', 'insplit', 'intrans', 'ininvert', 'ksstart', 'mode', 'style', 'expand',
    'buffer', 'regsplit', 'maxhigh', 'maxlow', 'limrange', 'lownote', 'highnote', 'qroot', 'qscale', 'voicelead', 'strum',
    'strumtime', 'humanize'];
  const FACTORY_PRESETS = ['Piano Chords', 'Piano Melody', 'String Section', 'Brass Section', 'Pad Swell'];

  const values = {};
  for (const [name, s] of Object.entries(SLIDERS)) values['__juce__slider' + name] = s.value;
  for (const [name, v] of Object.entries(TOGGLES)) values['__juce__toggle' + name] = v;
  for (const name of Object.keys(COMBOS)) values['__juce__comboBox' + name] = 0;
  Object.assign(values, opts.relayValues || {});

  const native = {
    presets: (opts.presets || FACTORY_PRESETS).slice(),
    currentPreset: 'Piano Chords',
    uiState: Object.assign({ themeIsLight: false, keyboardVisible: true, lowestVisibleKey: 48,
      outputLowestVisibleKey: 48, windowSizePercent: 100, showResizeHandle: true }, opts.uiState || {}),
    learn: Object.assign({}, opts.learn || {}),
    update: Object.assign({ version: '', url: '' }, opts.update || {}),
    manualCheck: opts.manualCheck || null
  };
  const holdNames = new Set(opts.hold || []);
  // Events the native side sends once the page says it is ready, as its state poll does.
  const onReady = opts.onReady || [];
  const silentRelays = new Set(opts.silentRelays || []);
  const sent = [];
  const held = [];
  const listeners = new Map();
  let nextListenerId = 0;

  function dispatch(eventId, payload) {
    const list = listeners.get(eventId);
    if (!list) return;
    for (const fn of Array.from(list.values())) fn(JSON.parse(JSON.stringify(payload)));
  }

  const later = fn => setTimeout(fn, 0);
  const emitLater = (eventId, payload) => later(() => dispatch(eventId, payload));

  const withArgs = (count, params, failure, body) => (params.length < count ? failure : body());
  const functions = {
    getPresets: () => native.presets.slice(),
    loadPreset: p => withArgs(1, p, false, () => {
      const name = String(p[0]);
      if (!native.presets.includes(name)) return false;
      native.currentPreset = name;
      emitLater('currentPresetChanged', name);
      return true;
    }),
    savePreset: p => withArgs(1, p, false, () => {
      const name = String(p[0]);
      const bytes = new TextEncoder().encode(name).length;
      if (bytes > 251) {
        emitLater('presetNotSaved', `This name is too long: a preset name holds at most 251 bytes, and this one takes ${bytes}.`);
        return false;
      }
      if (!native.presets.includes(name)) native.presets.push(name);
      native.currentPreset = name;
      emitLater('presetListChanged', native.presets.slice());
      emitLater('currentPresetChanged', name);
      return true;
    }),
    deletePreset: p => withArgs(1, p, false, () => {
      const index = native.presets.indexOf(String(p[0]));
      if (index < 0) return false;
      native.presets.splice(index, 1);
      emitLater('presetListChanged', native.presets.slice());
      return true;
    }),
    setDefaultPreset: p => withArgs(1, p, false, () => {
      const name = String(p[0]);
      if (!native.presets.includes(name)) return false;
      native.currentPreset = name;
      emitLater('currentPresetChanged', name);
      return true;
    }),
    factoryReset: () => {
      native.presets = FACTORY_PRESETS.slice();
      native.currentPreset = 'Factory Default';
      emitLater('presetListChanged', native.presets.slice());
      emitLater('currentPresetChanged', native.currentPreset);
      return true;
    },
    importPreset: () => true,
    exportPreset: p => withArgs(1, p, false, () => native.presets.includes(String(p[0]))),
    importPresetBundle: () => true,
    exportPresetBundle: () => true,
    getCurrentPreset: () => native.currentPreset,
    panic: () => true,
    setWindowSize: p => withArgs(1, p, false, () => true),
    getUpdateInfo: () => ({ available: native.update.version !== '', version: native.update.version, url: native.update.url }),
    checkForUpdatesManual: () => native.manualCheck,
    getUIState: () => Object.assign({}, native.uiState),
    getMidiLearnAssignment: p => withArgs(1, p, -1, () => {
      const id = String(p[0]);
      return PARAMETER_IDS.includes(id) && id in native.learn ? native.learn[id] : -1;
    }),
    startMidiLearn: p => withArgs(1, p, false, () => PARAMETER_IDS.includes(String(p[0]))),
    unlearnMidi: p => withArgs(1, p, false, () => {
      const id = String(p[0]);
      if (!PARAMETER_IDS.includes(id) || !(id in native.learn)) return false;
      delete native.learn[id];
      return true;
    }),
    showAudioMidiSettings: () => opts.isStandalone === true,
    saveTheme: p => withArgs(1, p, false, () => true),
    saveScrollInput: p => withArgs(1, p, false, () => true),
    saveScrollOutput: p => withArgs(1, p, false, () => true),
    saveKeyboardVisible: p => withArgs(1, p, false, () => true),
    noteOn: p => withArgs(3, p, false, () => true),
    noteOff: p => withArgs(2, p, false, () => true),
    skipUpdate: () => {
      native.update = { version: '', url: '' };
      return true;
    },
    downloadUpdate: () => /^https?:\/\//.test(native.update.url),
    openLink: p => withArgs(1, p, false, () => true),
    startMidiCapture: () => true,
    stopMidiCapture: () => true,
    resetMidiCapture: () => true,
    beginMidiDrag: () => true,
    saveMidiCapture: () => true,
    pageReady: () => {
      window.__mock.listeningAtReady = Array.from(listeners.keys()).filter(id => listeners.get(id).size > 0);
      for (const [eventId, payload] of onReady) emitLater(eventId, payload);
      return true;
    }
  };

  function complete(resultId, result) {
    dispatch('__juce__complete', { promiseId: resultId, result });
  }

  function invoke(payload) {
    const params = Array.isArray(payload.params) ? payload.params : [];
    if (holdNames.has(payload.name)) {
      held.push(payload);
      return;
    }
    const answers = opts.answers || {};
    const fn = functions[payload.name];
    complete(payload.resultId, payload.name in answers ? answers[payload.name] : (fn ? fn(params) : null));
  }

  function relayMessage(eventId, payload) {
    if (payload.eventType === 'valueChanged') {
      values[eventId] = payload.value;
      return;
    }
    if (payload.eventType !== 'requestInitialUpdate') return;
    if (eventId.startsWith('__juce__slider')) {
      const name = eventId.slice('__juce__slider'.length);
      const s = SLIDERS[name];
      if (!s || silentRelays.has(name)) return;
      dispatch(eventId, { eventType: 'propertiesChanged', start: s.start, end: s.end, skew: 1, name: s.name, label: '',
        numSteps: Math.round((s.end - s.start) / s.interval) + 1, interval: s.interval, parameterIndex: 0 });
      dispatch(eventId, { eventType: 'valueChanged', value: values[eventId] });
    } else if (eventId.startsWith('__juce__toggle')) {
      const name = eventId.slice('__juce__toggle'.length);
      if (!(name in TOGGLES) || silentRelays.has(name)) return;
      dispatch(eventId, { eventType: 'propertiesChanged', name, parameterIndex: 0 });
      dispatch(eventId, { eventType: 'valueChanged', value: values[eventId] });
    } else if (eventId.startsWith('__juce__comboBox')) {
      const name = eventId.slice('__juce__comboBox'.length);
      if (!COMBOS[name] || silentRelays.has(name)) return;
      dispatch(eventId, { eventType: 'propertiesChanged', name, parameterIndex: 0, choices: COMBOS[name] });
      dispatch(eventId, { eventType: 'valueChanged', value: values[eventId] });
    }
  }

  const backend = {
    addEventListener(eventId, fn) {
      if (!listeners.has(eventId)) listeners.set(eventId, new Map());
      const id = nextListenerId++;
      listeners.get(eventId).set(id, fn);
      return [eventId, id];
    },
    removeEventListener([eventId, id]) {
      if (listeners.has(eventId)) listeners.get(eventId).delete(id);
    },
    emitEvent(eventId, object) {
      window.__JUCE__.postMessage(JSON.stringify({ eventId, payload: object }));
    },
    emitByBackend(eventId, text) {
      dispatch(eventId, JSON.parse(text));
    }
  };

  const initialisationData = {
    __juce__platform: ['linux'],
    __juce__functions: Object.keys(functions),
    __juce__registeredGlobalEventIds: [],
    __juce__sliders: Object.keys(SLIDERS),
    __juce__toggles: Object.keys(TOGGLES),
    __juce__comboBoxes: Object.keys(COMBOS)
  };
  if (opts.isStandalone !== undefined) initialisationData.isStandalone = [opts.isStandalone];

  window.__JUCE__ = {
    backend,
    initialisationData,
    postMessage(text) {
      const message = JSON.parse(text);
      sent.push(message);
      later(() => {
        const payload = message.payload;
        if (message.eventId === '__juce__invoke') invoke(payload);
        else if (payload && typeof payload === 'object') relayMessage(message.eventId, payload);
      });
    }
  };

  window.__mock = {
    sent,
    native,
    values,
    emit(eventId, payload) {
      backend.emitByBackend(eventId, JSON.stringify(payload));
    },
    invokes() {
      return sent.filter(m => m.eventId === '__juce__invoke').map(m => ({ name: m.payload.name, params: m.payload.params }));
    },
    relaySent(eventId) {
      return sent.filter(m => m.eventId === eventId).map(m => m.payload);
    },
    clear() {
      sent.length = 0;
    },
    held() {
      return held.map(p => p.name);
    },
    release(name, result) {
      const index = held.findIndex(p => p.name === name);
      if (index < 0) throw new Error('no held call ' + name);
      const [payload] = held.splice(index, 1);
      complete(payload.resultId, result);
    },
    listenerCount(eventId) {
      return listeners.has(eventId) ? listeners.get(eventId).size : 0;
    }
  };
}

module.exports = { installMockBackend };
