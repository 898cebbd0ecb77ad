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

const $ = (id) => document.getElementById(id);
let selectedKey = null;
let statusTimer = null;

async function api(method, path, body) {
  const options = { method, headers: { Authorization: 'Bearer ' + token } };
  if (body !== undefined) {
    options.headers['Content-Type'] = 'application/json';
    options.body = JSON.stringify(body);
  }
  const response = await fetch(path, options);
  let data = null;
  try { data = await response.json(); } catch (e) { data = null; }
  if (!response.ok) {
    const error = new Error((data && data.error) || ('HTTP ' + response.status));
    error.status = response.status;
    error.data = data;
    throw error;
  }
  return data;
}

function showMessage(text) {
  const box = $('message');
  box.textContent = text;
  box.hidden = !text;
}

function cell(row, text, className) {
  const td = document.createElement('td');
  td.textContent = text;
  if (className) td.className = className;
  row.appendChild(td);
  return td;
}

// Polls a job until it ends; onProgress sees every state.
async function followJob(id, onProgress) {
  for (;;) {
    const job = await api('GET', '/api/jobs/' + id);
    if (onProgress) onProgress(job);
    if (job.state === 'done' || job.state === 'failed') return job;
    await new Promise((resolve) => setTimeout(resolve, 250));
  }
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
    if (cameras.length === 0) explainNoCamera();
  } catch (error) {
    list.textContent = '';
    showMessage('The cameras cannot be listed: ' + error.message);
  }
}

async function explainNoCamera() {
  const report = $('doctor-report');
  report.textContent = 'Asking the doctor…';
  try {
    const started = await api('POST', '/api/doctor');
    const job = await followJob(started.job);
    const r = job.result || {};
    const libraries = (r.dlls || []).map((d) => `${d.file}: ${d.loads ? 'loads' : 'does not load'}` +
      `${d.excluded ? ', excluded' : ''}${d.error ? ' (' + d.error + ')' : ''}`);
    report.textContent = `Serial folder ${r.serialDirectory} (${r.source})${r.problem ? ': ' + r.problem : ''}.\n` +
      (libraries.length ? 'Serial libraries:\n' + libraries.join('\n') : 'It holds no Camera Link serial library.') +
      '\n\nThe whole report:\n' + JSON.stringify(r, null, 2);
  } catch (error) {
    report.textContent = 'The doctor did not run: ' + error.message;
  }
}

async function selectCamera(camera) {
  selectedKey = camera.cameraKey;
  for (const button of document.querySelectorAll('#camera-list button'))
    button.setAttribute('aria-pressed', String(Number(button.dataset.key) === selectedKey));
  $('camera').hidden = false;
  $('camera-title').textContent = `Camera ${camera.cameraKey} (number ${camera.cameraNumber})`;
  $('status').textContent = 'Opening the camera…';
  showMessage('');
  await Promise.all([loadInfo(), loadParameters()]);
  pollStatus();
}

async function loadInfo() {
  const body = $('info-table').tBodies[0];
  try {
    const info = await api('GET', `/api/cameras/${selectedKey}/info`);
    body.textContent = '';
    for (const [name, value] of Object.entries(info)) {
      const row = body.insertRow();
      const th = document.createElement('th');
      th.scope = 'row';
      th.textContent = name;
      row.appendChild(th);
      cell(row, value === null ? '(cannot be read)' : String(value));
    }
  } catch (error) {
    showMessage('The information cannot be read: ' + error.message);
  }
}

async function loadParameters() {
  const body = $('parameter-table').tBodies[0];
  try {
    const parameters = await api('GET', `/api/cameras/${selectedKey}/parameters`);
    body.textContent = '';
    for (const [name, p] of Object.entries(parameters)) {
      const row = body.insertRow();
      row.dataset.name = name;
      const th = document.createElement('th');
      th.scope = 'row';
      th.textContent = name;
      row.appendChild(th);
      const input = document.createElement('input');
      input.value = p.value === null ? '' : String(p.value);
      input.disabled = p.readOnly;
      input.setAttribute('aria-label', name);
      input.id = 'parameter-' + name;
      input.addEventListener('keydown', (event) => { if (event.key === 'Enter') setParameter(name, input.value); });
      row.insertCell().appendChild(input);
      cell(row, p.unit);
      cell(row, `${p.min} … ${p.max}`);
      cell(row, p.inRange === null ? (p.error || '—') : p.inRange ? 'yes' : 'outside the present range',
        p.inRange === false ? 'outside' : '');
      const set = row.insertCell();
      if (!p.readOnly) {
        const button = document.createElement('button');
        button.type = 'button';
        button.textContent = 'Set';
        button.setAttribute('aria-label', 'Set ' + name);
        button.addEventListener('click', () => setParameter(name, input.value));
        set.appendChild(button);
      } else {
        set.textContent = 'read only';
      }
    }
  } catch (error) {
    showMessage('The parameters cannot be read: ' + error.message);
  }
}

async function setParameter(name, text) {
  const result = $('parameter-result');
  // Numbers go as numbers; anything else (0x10, row ranges) as the text typed, which the server checks.
  const value = /^[0-9]+$/.test(text.trim()) ? Number(text.trim()) : text.trim();
  try {
    await api('POST', `/api/cameras/${selectedKey}/parameters`, { [name]: value });
    result.className = 'ok';
    result.textContent = `${name} set to ${text.trim()}.`;
  } catch (error) {
    result.className = 'refusal';
    result.textContent = 'Refused: ' + error.message;
  }
  await loadParameters();
}

async function sendCommand(command) {
  const result = $('command-result');
  try {
    await api('POST', `/api/cameras/${selectedKey}/commands/${command}`);
    result.className = 'ok';
    result.textContent = `${command} sent.`;
  } catch (error) {
    result.className = 'refusal';
    result.textContent = `${command} refused: ${error.message}`;
  }
  readStatus();
}

async function readStatus() {
  if (selectedKey === null) return;
  try {
    const status = await api('GET', `/api/cameras/${selectedKey}/status`);
    const bit = status.status === null ? 'not read yet' : `status bit ${status.status}`;
    $('status').textContent = status.stale ? `${bit} (the driver is busy: ${status.busy})` : bit;
  } catch (error) {
    $('status').textContent = 'The status cannot be read: ' + error.message;
  }
}

function pollStatus() {
  clearInterval(statusTimer);
  readStatus();
  statusTimer = setInterval(readStatus, 2000);
}

async function runSelftest() {
  const table = $('selftest-table');
  const body = table.tBodies[0];
  body.textContent = '';
  table.hidden = false;
  const row = body.insertRow();
  cell(row, 'running…');
  try {
    const started = await api('POST', `/api/cameras/${selectedKey}/selftest`);
    const job = await followJob(started.job);
    body.textContent = '';
    const checks = (job.result && job.result.checks) || [];
    for (const check of checks) {
      const r = body.insertRow();
      cell(r, check.passed ? 'PASS' : 'FAIL', check.passed ? 'ok' : 'refusal');
      cell(r, check.name || '');
      cell(r, check.found || check.detail || '');
    }
    if (checks.length === 0) cell(body.insertRow(), job.error || JSON.stringify(job.result));
  } catch (error) {
    body.textContent = '';
    cell(body.insertRow(), 'The selftest did not run: ' + error.message, 'refusal');
  }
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
  const response = await fetch(path, { headers: { Authorization: 'Bearer ' + token } });
  if (!response.ok) throw new Error('HTTP ' + response.status);
  return URL.createObjectURL(await response.blob());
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

async function correct(event) {
  event.preventDefault();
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
  progress.hidden = false;
  progress.value = 0;
  result.className = '';
  result.textContent = 'Correcting…';
  try {
    const started = await api('POST', '/api/corrections', request);
    const job = await followJob(started.job, (j) => { progress.value = j.progress; });
    if (job.state !== 'done') throw new Error(job.error);
    result.className = 'ok';
    // "no calibration map applied (see the warning)": the warning is shown with it.
    result.textContent = `Written: ${job.result.output} (${job.result.applied}).` +
      (job.result.warnings || []).map((warning) => '\n' + warning).join('');
    $('frames').hidden = false;
    await showFrame(job.id, 'corrected');
    if (job.files && job.files.raw) await showFrame(job.id, 'raw');
  } catch (error) {
    result.className = 'refusal';
    result.textContent = 'Refused: ' + error.message;
  }
}

let exportJob = null;

async function exportRecording(event) {
  event.preventDefault();
  const progress = $('export-progress');
  const result = $('export-result');
  const request = { input: $('export-input').value, output: $('export-output').value };
  if (selectedKey !== null) request.camera = selectedKey;
  if ($('export-window').value.trim()) request.window = $('export-window').value.trim();
  progress.hidden = false;
  progress.value = 0;
  result.className = '';
  result.textContent = 'Exporting…';
  try {
    const started = await api('POST', '/api/exports', request);
    exportJob = started.job;
    $('export-cancel').disabled = false;
    const job = await followJob(started.job, (j) => {
      progress.value = j.progress;
      result.textContent = j.message;
    });
    if (job.state !== 'done') throw new Error(job.error);
    result.className = 'ok';
    result.textContent = `Exported ${job.result.framesWritten} frames into ${job.result.output}.` +
      (job.result.warnings || []).map((warning) => '\n' + warning).join('');
  } catch (error) {
    result.className = 'refusal';
    result.textContent = 'Refused: ' + error.message;
  } finally {
    exportJob = null;
    $('export-cancel').disabled = true;
  }
}

async function serverState() {
  try {
    const state = await api('GET', '/api/server');
    $('server-state').textContent = state.busy ? 'The driver is ' + state.busy + '.' : 'The driver is idle.';
  } catch (error) {
    $('server-state').textContent = error.status === 401
      ? 'No token: open the address kvtool serve printed.' : 'The server does not answer.';
  }
}

document.addEventListener('DOMContentLoaded', () => {
  $('discover').addEventListener('click', () => loadCameras(true));
  for (const button of document.querySelectorAll('[data-command]'))
    button.addEventListener('click', () => sendCommand(button.dataset.command));
  $('selftest').addEventListener('click', runSelftest);
  $('correction-form').addEventListener('submit', correct);
  $('export-form').addEventListener('submit', exportRecording);
  $('export-cancel').addEventListener('click', () => {
    if (exportJob !== null) api('POST', `/api/jobs/${exportJob}/cancel`);
  });
  $('shutdown').addEventListener('click', async () => {
    await api('POST', '/api/shutdown');
    $('server-state').textContent = 'The server stopped; the cameras are closed.';
  });
  serverState();
  setInterval(serverState, 3000);
  loadCameras(false);
  loadFiles();
});
