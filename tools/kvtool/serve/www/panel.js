// The panel: everything goes through the server's JSON interface with the token of this run.
'use strict';

// The token comes with the address kvtool serve printed; it is kept for this tab only (not in a
// cookie, which the browser would send along with requests other sites make) and taken out of
// the address bar.
const token = (() => {
  const fromAddress = new URLSearchParams(location.search).get('token');
  if (fromAddress) {
    sessionStorage.setItem('kvtoolToken', fromAddress);
    history.replaceState(null, '', location.pathname);
  }
  return sessionStorage.getItem('kvtoolToken') || '';
})();

// How long the panel waits: for one answer (the server answers at once or says it is busy; a
// camera opening takes up to a few seconds), and for a job to end (an export of a long recording
// takes minutes). Past them the user is told, instead of a panel that silently waits forever.
const timing = { requestMs: 20000, jobMs: 30 * 60 * 1000, pollMs: 250, statusMs: 2000, serverMs: 3000 };

const $ = (id) => document.getElementById(id);
let selectedKey = null;
let statusTimer = null;
let statusReading = false;

function seconds(ms) { return `${Math.round(ms / 100) / 10} s`; }

async function api(method, path, body, timeoutMs = timing.requestMs) {
  const abort = new AbortController();
  const timer = setTimeout(() => abort.abort(), timeoutMs);
  const options = { method, headers: { Authorization: 'Bearer ' + token }, signal: abort.signal };
  if (body !== undefined) {
    options.headers['Content-Type'] = 'application/json';
    options.body = JSON.stringify(body);
  }
  try {
    let response;
    try {
      response = await fetch(path, options);
    } catch (e) {
      throw new Error(abort.signal.aborted ? `the server gave no answer within ${seconds(timeoutMs)}`
        : 'the server does not answer (stopped, or the connection failed)');
    }
    let data = null;
    try { data = await response.json(); } catch (e) {
      if (abort.signal.aborted) throw new Error(`the server gave no answer within ${seconds(timeoutMs)}`);
      data = null;
    }
    if (!response.ok) {
      const error = new Error((data && data.error) || ('HTTP ' + response.status));
      error.status = response.status;
      error.data = data;
      throw error;
    }
    return data;
  } finally {
    clearTimeout(timer);
  }
}

function showMessage(text) {
  const box = $('message');
  box.textContent = text;
  box.hidden = !text;
}

function say(element, className, text) {
  element.className = className;
  element.textContent = text;
}

function cell(row, text, className) {
  const td = document.createElement('td');
  td.textContent = text;
  if (className) td.className = className;
  row.appendChild(td);
  return td;
}

function rowHeader(row, text) {
  const th = document.createElement('th');
  th.scope = 'row';
  th.textContent = text;
  row.appendChild(th);
  return th;
}

// Polls a job until it ends; onProgress sees every state. A job that has not ended when the time
// is up is reported as such (it may still run on the server: the jobs list tells).
async function followJob(id, onProgress, timeoutMs = timing.jobMs) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const job = await api('GET', '/api/jobs/' + id);
    if (onProgress) onProgress(job);
    if (job.state === 'done' || job.state === 'failed') return job;
    if (Date.now() >= deadline)
      throw new Error(`job ${id} did not end within ${seconds(timeoutMs)} (it is ${job.state}: ${job.message})`);
    await new Promise((resolve) => setTimeout(resolve, timing.pollMs));
  }
}

// ---- views ----

function tabs() { return Array.from(document.querySelectorAll('[role="tab"]')); }

function showView(tab) {
  for (const t of tabs()) {
    const chosen = t === tab;
    t.setAttribute('aria-selected', String(chosen));
    t.tabIndex = chosen ? 0 : -1;
    $(t.getAttribute('aria-controls')).hidden = !chosen;
  }
}

// The arrow keys, Home and End move between the tabs, as in every tab list.
function tabKey(event) {
  const all = tabs();
  const at = all.indexOf(event.target);
  const to = { ArrowRight: at + 1, ArrowLeft: at - 1, Home: 0, End: all.length - 1 }[event.key];
  if (to === undefined) return;
  event.preventDefault();
  const tab = all[(to + all.length) % all.length];
  showView(tab);
  tab.focus();
}

// ---- cameras ----

async function loadCameras(again) {
  const list = $('camera-list');
  list.textContent = 'Discovering the cameras…';
  try {
    const cameras = await api(again ? 'POST' : 'GET', again ? '/api/cameras/discover' : '/api/cameras');
    list.textContent = '';
    for (const camera of cameras) {
      const item = document.createElement('li');
      const button = document.createElement('button');
      button.type = 'button';
      button.textContent = `Camera ${camera.cameraKey}: number ${camera.cameraNumber}, ` +
        `${camera.width} × ${camera.height}, ${camera.portIdentifier}`;
      button.dataset.key = camera.cameraKey;
      button.setAttribute('aria-pressed', String(camera.cameraKey === selectedKey));
      button.addEventListener('click', () => selectCamera(camera));
      item.appendChild(button);
      list.appendChild(item);
    }
    $('no-camera').hidden = cameras.length > 0;
    if (cameras.length === 0) {
      showView($('tab-doctor'));
      askDoctor();
    }
  } catch (error) {
    list.textContent = '';
    showMessage('The cameras cannot be listed: ' + error.message);
  }
}

function describeDoctor(r) {
  const libraries = (r.dlls || []).map((d) => `${d.file}: ${d.loads ? 'loads' : 'does not load'}` +
    `${d.excluded ? ', excluded' : ''}${d.error ? ' (' + d.error + ')' : ''}`);
  return `Serial folder ${r.serialDirectory} (${r.source})${r.problem ? ': ' + r.problem : ''}.\n` +
    (libraries.length ? 'Serial libraries:\n' + libraries.join('\n') : 'It holds no Camera Link serial library.') +
    '\n\nThe whole report:\n' + JSON.stringify(r, null, 2);
}

async function askDoctor() {
  const report = $('doctor-report');
  const button = $('doctor');
  button.disabled = true;
  report.textContent = 'Asking the doctor…';
  try {
    const started = await api('POST', '/api/doctor');
    const job = await followJob(started.job);
    if (job.state !== 'done') throw new Error(job.error);
    report.textContent = describeDoctor(job.result || {});
  } catch (error) {
    report.textContent = 'The doctor did not run: ' + error.message;
  } finally {
    button.disabled = false;
  }
}

async function selectCamera(camera) {
  selectedKey = camera.cameraKey;
  for (const button of document.querySelectorAll('#camera-list button'))
    button.setAttribute('aria-pressed', String(Number(button.dataset.key) === selectedKey));
  $('choose-camera').hidden = true;
  $('camera-controls').hidden = false;
  $('camera-title').textContent = `Camera ${camera.cameraKey} (number ${camera.cameraNumber})`;
  $('status').textContent = 'Opening the camera…';
  $('parameter-table').tBodies[0].textContent = '';
  $('info-table').tBodies[0].textContent = '';
  $('eeprom-hex').value = '';
  for (const id of ['eeprom-state', 'eeprom-result', 'selftest-result', 'command-result']) say($(id), '', '');
  $('selftest-table').hidden = true;
  showMessage('');
  showView($('tab-camera'));
  await Promise.all([loadInfo(), loadParameters()]);
  pollStatus();
}

function needCamera(element) {
  if (selectedKey !== null) return true;
  say(element, 'refusal', 'Choose a camera first.');
  return false;
}

// The information items with names and units a reader knows; the JSON key stays the fallback.
const infoItems = {
  cameraKey: ['Camera key'],
  cameraNumber: ['Camera number'],
  sensorClass: ['Sensor class'],
  sensorVariant: ['Sensor variant'],
  modelCode: ['Model code'],
  configCode: ['Configuration code'],
  grabberTag: ['Frame grabber tag'],
  width: ['Width', 'pixels'],
  height: ['Height', 'rows'],
  firmwareVersion: ['Firmware version'],
  calibrationFile: ['Calibration file', null, ['none found', 'present']],
  rowMaskSupport: ['Row mask', null, ['not supported', 'supported']],
  referenceColumns: ['Reference columns', 'bytes in front of each raw row'],
  class1Flag: ['Class 1 flag', null, ['no', 'yes']],
  reserved: ['Reserved'],
};

function readableName(key) {
  const words = key.replace(/([a-z])([A-Z0-9])/g, '$1 $2').toLowerCase();
  return words.charAt(0).toUpperCase() + words.slice(1);
}

function infoText(key, value) {
  if (value === null || value === undefined) return '(cannot be read)';
  const [, unit, words] = infoItems[key] || [];
  if (words && (value === 0 || value === 1)) return words[value];
  return unit ? `${value} ${unit}` : String(value);
}

async function loadInfo() {
  const body = $('info-table').tBodies[0];
  try {
    const info = await api('GET', `/api/cameras/${selectedKey}/info`);
    body.textContent = '';
    for (const [key, value] of Object.entries(info)) {
      const row = body.insertRow();
      row.dataset.key = key;
      rowHeader(row, (infoItems[key] || [readableName(key)])[0]);
      cell(row, infoText(key, value));
    }
  } catch (error) {
    body.textContent = '';
    cell(body.insertRow(), 'The information cannot be read: ' + error.message, 'refusal');
  }
}

// The parameter table is built once for a camera; after a change its values are written into the
// same fields, so the field the user works in keeps the focus and what was typed elsewhere.
function buildParameterRow(body, name, p) {
  const row = body.insertRow();
  row.dataset.name = name;
  rowHeader(row, name);
  const input = document.createElement('input');
  input.id = 'parameter-' + name;
  input.readOnly = p.readOnly;  // read-only, not disabled: its value is still reached and read aloud
  input.setAttribute('aria-label', name);
  input.setAttribute('aria-describedby', `parameter-${name}-result`);
  input.addEventListener('keydown', (event) => { if (event.key === 'Enter' && !p.readOnly) setParameter(name); });
  row.insertCell().appendChild(input);
  cell(row, p.unit).dataset.field = 'unit';
  cell(row, '').dataset.field = 'range';
  cell(row, '').dataset.field = 'inRange';
  const set = row.insertCell();
  if (!p.readOnly) {
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = 'Set';
    button.setAttribute('aria-label', 'Set ' + name);
    button.addEventListener('click', () => setParameter(name));
    set.appendChild(button);
  } else {
    set.textContent = 'read only';
    set.className = 'read-only';
  }
  // The answer to a change of this parameter, right under its field.
  const answer = body.insertRow();
  answer.className = 'field-result';
  answer.hidden = true;
  const td = answer.insertCell();
  td.colSpan = 6;
  td.id = `parameter-${name}-result`;
  td.setAttribute('role', 'status');
}

function showParameter(name, p) {
  const row = $('parameter-table').querySelector(`tr[data-name="${CSS.escape(name)}"]`);
  $('parameter-' + name).value = p.value === null ? '' : String(p.value);
  row.querySelector('[data-field="range"]').textContent = `${p.min} … ${p.max}`;
  const inRange = row.querySelector('[data-field="inRange"]');
  inRange.textContent = p.inRange === null ? (p.error || '—') : p.inRange ? 'yes' : 'outside the present range';
  inRange.className = p.inRange === false ? 'outside' : '';
}

async function loadParameters() {
  const table = $('parameter-table');
  const body = table.tBodies[0];
  const key = selectedKey;
  try {
    const parameters = await api('GET', `/api/cameras/${key}/parameters`);
    if (key !== selectedKey) return;  // another camera was chosen meanwhile
    if (body.dataset.camera !== String(key) || body.rows.length === 0) {
      body.textContent = '';
      body.dataset.camera = String(key);
      for (const [name, p] of Object.entries(parameters)) buildParameterRow(body, name, p);
    }
    for (const [name, p] of Object.entries(parameters)) showParameter(name, p);
    say($('parameter-result'), '', '');
  } catch (error) {
    say($('parameter-result'), 'refusal', 'The parameters cannot be read: ' + error.message);
  }
}

function fieldAnswer(name, className, text) {
  const td = $(`parameter-${name}-result`);
  say(td, className, text);
  td.parentElement.hidden = !text;
}

async function setParameter(name) {
  const text = $('parameter-' + name).value.trim();
  // Numbers go as numbers; anything else (0x10, row ranges) as the text typed, which the server checks.
  const value = /^[0-9]+$/.test(text) ? Number(text) : text;
  for (const answer of document.querySelectorAll('#parameter-table .field-result')) answer.hidden = true;
  try {
    await api('POST', `/api/cameras/${selectedKey}/parameters`, { [name]: value });
    fieldAnswer(name, 'ok', `${name} set to ${text}.`);
  } catch (error) {
    fieldAnswer(name, 'refusal', 'Refused: ' + error.message);
  }
  await loadParameters();
}

async function sendCommand(command) {
  const result = $('command-result');
  if (!needCamera(result)) return;
  try {
    await api('POST', `/api/cameras/${selectedKey}/commands/${command}`);
    say(result, 'ok', `${command} sent.`);
  } catch (error) {
    say(result, 'refusal', `${command} refused: ${error.message}`);
  }
  readStatus();
}

async function readStatus() {
  if (selectedKey === null || statusReading) return;  // one poll at a time, however slow the answer
  statusReading = true;
  try {
    const status = await api('GET', `/api/cameras/${selectedKey}/status`);
    const bit = status.status === null ? 'not read yet' : `status bit ${status.status}`;
    $('status').textContent = status.stale ? `${bit} (the driver is busy: ${status.busy})` : bit;
  } catch (error) {
    $('status').textContent = 'The status cannot be read: ' + error.message;
  } finally {
    statusReading = false;
  }
}

function pollStatus() {
  clearInterval(statusTimer);
  readStatus();
  statusTimer = setInterval(readStatus, timing.statusMs);
}

async function runSelftest() {
  const table = $('selftest-table');
  const body = table.tBodies[0];
  const result = $('selftest-result');
  const button = $('selftest');
  if (!needCamera(result)) return;
  body.textContent = '';
  table.hidden = true;
  button.disabled = true;
  say(result, '', 'Running the selftest…');
  try {
    const started = await api('POST', `/api/cameras/${selectedKey}/selftest`);
    const job = await followJob(started.job);
    const checks = (job.result && job.result.checks) || [];
    for (const check of checks) {
      const r = body.insertRow();
      cell(r, check.passed ? 'PASS' : 'FAIL', check.passed ? 'ok' : 'refusal');
      cell(r, check.name || '');
      cell(r, check.found || check.detail || '');
    }
    table.hidden = checks.length === 0;
    if (checks.length === 0) say(result, 'refusal', 'The selftest did not run: ' + (job.error || JSON.stringify(job.result)));
    else say(result, '', `${checks.filter((c) => c.passed).length} of ${checks.length} checks passed.`);
  } catch (error) {
    say(result, 'refusal', 'The selftest did not run: ' + error.message);
  } finally {
    button.disabled = false;
  }
}

// ---- EEPROM ----

// Sixteen bytes to a line, as a hex dump reads.
function hexLines(hex) {
  return (hex.match(/.{1,32}/g) || []).map((line) => line.replace(/(..)(?!$)/g, '$1 ')).join('\n');
}

async function readEeprom() {
  const state = $('eeprom-state');
  if (!needCamera(state)) return;
  say($('eeprom-result'), '', '');
  say(state, '', 'Reading the block…');
  try {
    const block = await api('GET', `/api/cameras/${selectedKey}/eeprom`);
    $('eeprom-hex').value = hexLines(block.hex);
    say(state, block.signatureProblem ? 'refusal' : 'ok', `${block.length} bytes read; ` +
      (block.signatureProblem ? `the block ${block.signatureProblem}.` : 'its signature is right.'));
  } catch (error) {
    say(state, 'refusal', 'The block cannot be read: ' + error.message);
  }
}

function askToProgram() {
  const result = $('eeprom-result');
  if (!needCamera(result)) return;
  say(result, '', '');
  $('eeprom-confirm').hidden = false;
  $('eeprom-confirm-no').focus();  // the safe answer is the one Enter gives
}

function keepEeprom() {
  $('eeprom-confirm').hidden = true;
  say($('eeprom-result'), '', 'Nothing was programmed.');
  $('eeprom-program').focus();
}

async function programEeprom() {
  const result = $('eeprom-result');
  $('eeprom-confirm').hidden = true;
  const hex = $('eeprom-hex').value.replace(/\s+/g, '');
  say(result, '', 'Programming…');
  try {
    const done = await api('POST', `/api/cameras/${selectedKey}/eeprom`, { hex, confirm: 'program' });
    say(result, 'ok', `${done.bytesProgrammed} bytes programmed.`);
  } catch (error) {
    say(result, 'refusal', 'Refused: ' + error.message);
  }
  $('eeprom-program').focus();
}

// ---- files, correction, export ----

async function loadFiles() {
  try {
    const files = await api('GET', '/api/files');
    for (const select of [$('raw-file'), $('export-input')]) {
      select.textContent = '';
      for (const file of files) select.add(new Option(`${file.name} (${file.size} bytes)`, file.name));
    }
    $('files-note').textContent = 'Files of the folder the server was started with (--files).';
  } catch (error) {
    $('files-note').textContent = error.message;
    for (const form of [$('correction-form'), $('export-form')])
      for (const element of form.elements) element.disabled = true;
  }
}

async function blobUrl(path) {
  const abort = new AbortController();
  const timer = setTimeout(() => abort.abort(), timing.requestMs);
  try {
    const response = await fetch(path, { headers: { Authorization: 'Bearer ' + token }, signal: abort.signal });
    if (!response.ok) throw new Error('HTTP ' + response.status);
    return URL.createObjectURL(await response.blob());
  } catch (error) {
    throw abort.signal.aborted ? new Error(`the image did not come within ${seconds(timing.requestMs)}`) : error;
  } finally {
    clearTimeout(timer);
  }
}

// The histogram of the grey levels of an image, drawn into canvas.
function drawHistogram(image, canvas) {
  const work = document.createElement('canvas');
  work.width = image.naturalWidth;
  work.height = image.naturalHeight;
  const context = work.getContext('2d');
  context.drawImage(image, 0, 0);
  const pixels = context.getImageData(0, 0, work.width, work.height).data;
  const counts = new Array(256).fill(0);
  for (let i = 0; i < pixels.length; i += 4) counts[pixels[i]]++;
  const most = Math.max(...counts, 1);
  const draw = canvas.getContext('2d');
  draw.clearRect(0, 0, canvas.width, canvas.height);
  draw.fillStyle = '#1a5fb4';
  counts.forEach((count, level) => {
    const height = Math.round((count / most) * canvas.height);
    draw.fillRect(level, canvas.height - height, 1, height);
  });
  canvas.dataset.levels = String(counts.filter((c) => c > 0).length);
}

async function showFrame(jobId, which) {
  const image = $(which + '-image');
  image.src = await blobUrl(`/api/jobs/${jobId}/files/${which}`);
  await image.decode();
  drawHistogram(image, $(which + '-histogram'));
}

function submitButton(form) { return form.querySelector('button[type=submit]'); }

let correcting = false;

async function correct(event) {
  event.preventDefault();
  if (correcting) return;  // one correction at a time from this form
  const progress = $('correction-progress');
  const result = $('correction-result');
  const request = {
    raw: $('raw-file').value,
    output: $('correction-output').value,
    flags: $('correction-flags').value,
    replace: $('correction-replace').checked,
  };
  if (selectedKey !== null) request.camera = selectedKey;
  if ($('correction-window').value.trim()) request.window = $('correction-window').value.trim();
  correcting = true;
  submitButton($('correction-form')).disabled = true;
  progress.hidden = false;
  progress.value = 0;
  say(result, '', 'Correcting…');
  try {
    let started;
    try { started = await api('POST', '/api/corrections', request); } catch (error) {
      throw new Error('Refused: ' + error.message);
    }
    const job = await followJob(started.job, (j) => { progress.value = j.progress; });
    if (job.state !== 'done') throw new Error('Failed: ' + job.error);
    // "no calibration map applied (see the warning)": the warning is shown with it.
    say(result, 'ok', `Written: ${job.result.output} (${job.result.applied}).` +
      (job.result.warnings || []).map((warning) => '\n' + warning).join(''));
    $('frames').hidden = false;
    await showFrame(job.id, 'corrected');
    if (job.files && job.files.raw) await showFrame(job.id, 'raw');
  } catch (error) {
    say(result, 'refusal', /^(Refused|Failed): /.test(error.message) ? error.message : 'Failed: ' + error.message);
  } finally {
    correcting = false;
    submitButton($('correction-form')).disabled = false;
  }
}

let exportJob = null;
let exporting = false;

function exportRequest() {
  const request = { input: $('export-input').value, output: $('export-output').value,
    replace: $('export-replace').checked };
  if (selectedKey !== null) request.camera = selectedKey;
  for (const [field, id] of [['window', 'export-window'], ['frames', 'export-frames'],
    ['flags', 'export-flags'], ['format', 'export-format']]) {
    const value = $(id).value.trim();
    if (value) request[field] = value;
  }
  return request;
}

// How an export ended: written, cancelled (with the file that keeps the frames written), or failed.
function exportOutcome(job) {
  const r = job.result || {};
  const warnings = (r.warnings || []).map((warning) => '\n' + warning).join('');
  if (job.state === 'done')
    return ['ok', `Exported ${r.framesWritten} frames into ${r.output}.` + warnings];
  if (r.interrupted) {
    const kept = r.kept ? `the ${r.framesWritten} frames written are kept in ${r.kept}` : 'nothing was kept';
    return ['cancelled', `Cancelled after ${r.framesWritten} of ${r.framesTotal} frames: ${kept}.` + warnings];
  }
  return ['refusal', `Failed: ${job.error}` + (r.kept ? `; the frames written are kept in ${r.kept}` : '') + warnings];
}

async function exportRecording(event) {
  event.preventDefault();
  if (exporting) return;  // the form is not sent again while its job runs
  const progress = $('export-progress');
  const result = $('export-result');
  exporting = true;
  submitButton($('export-form')).disabled = true;
  progress.hidden = false;
  progress.value = 0;
  say(result, '', 'Exporting…');
  try {
    let started;
    try { started = await api('POST', '/api/exports', exportRequest()); } catch (error) {
      say(result, 'refusal', 'Refused: ' + error.message);
      return;
    }
    exportJob = started.job;
    $('export-cancel').disabled = false;
    const job = await followJob(started.job, (j) => {
      progress.value = j.progress;
      if (j.state === 'running' || j.state === 'queued') result.textContent = j.message;
    });
    say(result, ...exportOutcome(job));
  } catch (error) {
    say(result, 'refusal', 'Failed: ' + error.message);
  } finally {
    exportJob = null;
    exporting = false;
    $('export-cancel').disabled = true;
    submitButton($('export-form')).disabled = false;
  }
}

async function cancelExport() {
  if (exportJob === null) return;
  try {
    await api('POST', `/api/jobs/${exportJob}/cancel`);
  } catch (error) {
    say($('export-result'), 'refusal', 'The export cannot be cancelled: ' + error.message);
  }
}

async function serverState() {
  try {
    const state = await api('GET', '/api/server', undefined, timing.serverMs);
    $('server-state').textContent = state.busy ? 'The driver is ' + state.busy + '.' : 'The driver is idle.';
  } catch (error) {
    $('server-state').textContent = error.status === 401
      ? 'No token: open the address kvtool serve printed.' : 'The server does not answer: ' + error.message;
  }
}

async function shutdown() {
  try {
    await api('POST', '/api/shutdown');
    $('server-state').textContent = 'The server stopped; the cameras are closed.';
  } catch (error) {
    showMessage('The server did not stop: ' + error.message);
  }
}

document.addEventListener('DOMContentLoaded', () => {
  for (const tab of tabs()) {
    tab.addEventListener('click', () => showView(tab));
    tab.addEventListener('keydown', tabKey);
  }
  showView($('tab-camera'));
  $('discover').addEventListener('click', () => loadCameras(true));
  for (const button of document.querySelectorAll('[data-command]'))
    button.addEventListener('click', () => sendCommand(button.dataset.command));
  $('selftest').addEventListener('click', runSelftest);
  $('doctor').addEventListener('click', askDoctor);
  $('eeprom-read').addEventListener('click', readEeprom);
  $('eeprom-program').addEventListener('click', askToProgram);
  $('eeprom-confirm-yes').addEventListener('click', programEeprom);
  $('eeprom-confirm-no').addEventListener('click', keepEeprom);
  $('correction-form').addEventListener('submit', correct);
  $('export-form').addEventListener('submit', exportRecording);
  $('export-cancel').addEventListener('click', cancelExport);
  $('shutdown').addEventListener('click', shutdown);
  serverState();
  setInterval(serverState, timing.serverMs);
  loadCameras(false);
  loadFiles();
});
