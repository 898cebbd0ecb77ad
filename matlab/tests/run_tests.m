function failed = run_tests(binDir, serveUrl)
%RUN_TESTS The kvcore package's cases over the simulated camera, in GNU Octave or MATLAB.
%   failed = run_tests(binDir) runs every case against the driver and the simulated camera of
%   binDir (libkvcore.so, libclsersim.so and kvcore_correct_frame, the C program whose bytes the
%   corrections are compared with), prints one line per case and "N passed, N failed", and
%   returns the failures' count. run_tests(binDir, serveUrl) also runs the HTTP client's cases
%   against a running `kvtool serve` (its printed address with the token).
%   The driver's files stay in a temporary folder: the configuration files (KVCORE_CONFIG_DIR,
%   a fresh one for every case) and the calibration files (ZORCOMMON).
if nargin < 2
  serveUrl = '';
end
ctx.bin = binDir;
ctx.work = tempname();
mkdir(ctx.work);
mkdir(fullfile(ctx.work, 'common', 'CameraFiles'));
setenv('ZORCOMMON', fullfile(ctx.work, 'common'));
ctx.serveUrl = serveUrl;
writeCalibrationFiles(ctx);

cases = {
  'discover finds the two simulated cameras', @discoverFindsTheCameras
  'discover in a folder without serial libraries finds nothing', @discoverEmptyFolder
  'open refuses a key the discovery lacks', @openUnknownKey
  'the baud rate reads back and refuses a code without a rate', @baudRateRoundTrip
  'every writable parameter reads back within its range', @setWithinRange
  'refused settings name the parameter and change nothing', @refusalsChangeNothing
  'the range in a refusal is the present one', @presentRangeInRefusal
  'a value the camera cannot give names the parameter', @notAvailableNamed
  'the row mask round-trips and bad masks keep it', @rowMask
  'information items match the descriptor', @infoMatchesDescriptor
  'commands, status and the EEPROM block', @commandsStatusEeprom
  'corrections equal the C call byte for byte', @correctionsMatchC
  'the maps are the calibration file''s items', @mapsAreTheItems
  'bad frames and options are refused before the driver', @correctionRefusals
  'every call after close or delete is refused', @useAfterClose
  'a forgotten camera is closed and saved when cleared', @forgottenCameraCleared
  'clear mex keeps open cameras, clear all closes them', @clearMexKeepsObjects
  'a camera open at exit is closed and saved', @cameraOpenAtExit
  'the HTTP client drives kvtool serve with its token', @serveClient
};

passed = 0;
failed = 0;
for k = 1:size(cases, 1)
  setenv('KVCORE_CONFIG_DIR', freshFolder(ctx, 'config'));
  try
    skipped = cases{k, 2}(ctx);
    if ischar(skipped)
      fprintf('skip %s: %s\n', cases{k, 1}, skipped);
      continue;
    end
    fprintf('ok   %s\n', cases{k, 1});
    passed = passed + 1;
  catch err
    fprintf('FAIL %s\n     %s\n', cases{k, 1}, err.message);
    for s = 1:min(3, numel(err.stack))
      fprintf('     at %s line %d\n', err.stack(s).name, err.stack(s).line);
    end
    failed = failed + 1;
  end
end
fprintf('%d passed, %d failed\n', passed, failed);
end

% ---- Cases (each returns nothing, or the reason it was skipped) ----

function skip = discoverFindsTheCameras(ctx)
skip = [];
found = kvcore.discover(ctx.bin);
check(numel(found) == 2, 'two cameras, not %d', numel(found));
expected = {struct('key', 0, 'sensorClass', 2, 'sensorVariant', 2, 'width', 2320, 'height', 1728, ...
                   'referenceColumns', 0, 'portIdentifier', 'Simulated port 0', 'class1Flag', 0), ...
            struct('key', 1, 'sensorClass', 1, 'sensorVariant', 1, 'width', 1280, 'height', 1024, ...
                   'referenceColumns', 0, 'portIdentifier', 'Simulated port 1', 'class1Flag', 1)};
for k = 1:2
  fields = fieldnames(expected{k});
  for f = 1:numel(fields)
    check(isequal(found(k).(fields{f}), expected{k}.(fields{f})), 'camera %d: %s is %s', k, fields{f}, ...
          num2str(found(k).(fields{f})));
  end
end
end

function skip = discoverEmptyFolder(ctx)
skip = [];
found = kvcore.discover(freshFolder(ctx, 'empty'));
check(isempty(found) && isstruct(found), 'no camera in an empty folder');
expectError(@() kvcore.discover(42), 'kvcore:BadInput', 'character vector');
expectError(@() kvcore.discover([ctx.bin, char(0), 'x']), 'kvcore:BadInput', 'without NUL characters');
end

function skip = openUnknownKey(ctx)
skip = [];
kvcore.discover(ctx.bin);
expectError(@() kvcore.Camera(4711), 'kvcore:NotFound', 'KvOpenCamera failed with KV_ERROR_NOT_FOUND (3)');
expectError(@() kvcore.Camera(-1), 'kvcore:BadInput', 'the camera key must be a whole number');
expectError(@() kvcore.Camera(0.5), 'kvcore:BadInput', 'the camera key must be a whole number');  % not key 0
end

function skip = baudRateRoundTrip(~)
skip = [];
before = kvcore.baudRate();
cleanup = onCleanup(@() kvcore.baudRate(before));
check(kvcore.baudRate(16) == 16, 'the code set reads back');
expectError(@() kvcore.baudRate(256), 'kvcore:InvalidValue', 'KV_ERROR_INVALID_VALUE (7)');
check(kvcore.baudRate() == 16, 'a refused code keeps the setting');
end

function skip = setWithinRange(ctx)
skip = [];
for cam = openBoth(ctx)
  for name = writable()
    bounds = cam{1}.range(name{1});
    value = bounds(1) + floor((bounds(2) - bounds(1)) / 2);  % neither bound is special
    cam{1}.set(name{1}, value);
    check(cam{1}.get(name{1}) == value, '%s reads back', name{1});
    check(cam{1}.get(lower(name{1})) == value, '%s in any case', name{1});
  end
end
end

function skip = refusalsChangeNothing(ctx)
skip = [];
inRange = '%s=%s refused: the value must lie in %d..%d now';
refusals = {
  % name, value, identifier, message (with the present range)
  'Exposure', 0, 'kvcore:InvalidValue', inRange
  'Gain', 4, 'kvcore:InvalidValue', inRange
  'SyncInCfg', 5, 'kvcore:InvalidValue', inRange
  'ModeIndex', 1, 'kvcore:InvalidId', 'ModeIndex=1 refused: it is read only'
  'Exposure', -1, 'kvcore:BadInput', inRange                 % not a 32-bit unsigned number
  'Exposure', 2^32 + 1000, 'kvcore:BadInput', inRange        % would reach the driver as 1000
  'Exposure', 1.5, 'kvcore:BadInput', inRange
  'Exposure', [1 2], 'kvcore:BadInput', '"Exposure" takes a real number'
  'Exposure', '5', 'kvcore:BadInput', '"Exposure" takes a real number'
  'Shutter', 1, 'kvcore:BadInput', 'unknown parameter ''Shutter'''
};
for cam = openBoth(ctx)
  names = [writable(), {'ModeIndex'}];
  before = cellfun(@(n) cam{1}.get(n), names);
  for k = 1:size(refusals, 1)
    [name, value, identifier, message] = refusals{k, :};
    if strcmp(name, 'Shutter')
      wanted = message;
    else
      bounds = cam{1}.range(name);
      wanted = sprintf(message, name, num2str(value, 17), bounds(1), bounds(2));
    end
    expectError(@() cam{1}.set(name, value), identifier, wanted);
    check(isequal(cellfun(@(n) cam{1}.get(n), names), before), 'refusing %s=%s changed a setting', name, ...
          num2str(value));
  end
end
end

function skip = presentRangeInRefusal(ctx)
skip = [];
cam = openCamera(ctx, 0);
cam.set('Period', 20000);  % the exposure's top follows the period
expectError(@() cam.set('Exposure', 20000), 'kvcore:InvalidValue', ...
            'Exposure=20000 refused: the value must lie in 1..19999 now');
end

function skip = notAvailableNamed(ctx)
skip = [];
cam = openCamera(ctx, 1);  % the class-1 camera's overlap row cannot be computed for its defaults
expectError(@() cam.get('OverlapRow'), 'kvcore:NotAvailable', 'OverlapRow cannot be given for this camera');
end

function skip = rowMask(ctx)
skip = [];
for cam = openBoth(ctx)
  rows = cam{1}.Height;
  masks = {mod(0:rows - 1, 2) == 0, uint8(mod(0:rows - 1, 3) == 0)' * 7, [ones(1, 8), zeros(1, rows - 8)], ...
           int16(mod(0:rows - 1, 5) == 0) * 256};  % any non-zero element selects, also 256 in 16 bits
  for k = 1:numel(masks)
    cam{1}.set('RowMask', masks{k});
    mask = cam{1}.get('rowmask');
    check(islogical(mask) && isequal(size(mask), [rows 1]), 'the mask is a logical column');
    check(isequal(mask, masks{k}(:) ~= 0), 'mask %d reads back', k);
  end
  bad = {zeros(1, rows - 1, 'uint8'), zeros(rows, 2, 'uint8'), complex(ones(rows, 1), 1), repmat('a', 1, rows)};
  for k = 1:numel(bad)
    expectError(@() cam{1}.set('RowMask', bad{k}), 'kvcore:BadInput', 'row mask');
    check(isequal(cam{1}.get('RowMask'), masks{end}(:) ~= 0), 'bad mask %d kept the mask', k);
  end
end
end

function skip = infoMatchesDescriptor(ctx)
skip = [];
found = kvcore.discover(ctx.bin);
for k = 1:2
  cam = kvcore.Camera(found(k));
  check(cam.info('width') == found(k).width && cam.Width == found(k).width, 'width');
  check(cam.info('HEIGHT') == found(k).height && cam.Height == found(k).height, 'height');
  check(cam.info('camera-number') == found(k).cameraNumber, 'camera number');
  everything = cam.info();
  check(numel(fieldnames(everything)) == 15, 'every item in the struct');
  check(everything.firmwareVersion == found(k).firmwareVersion, 'firmware version in the struct');
  check(everything.sensorVariant == found(k).sensorVariant, 'sensor variant in the struct');
  expectError(@() cam.info('colour'), 'kvcore:BadInput', 'unknown information item ''colour''');
  delete(cam);
end
end

function skip = commandsStatusEeprom(ctx)
skip = [];
for cam = openBoth(ctx)
  for name = {'start', 'trigger', 'STOP', 'reset'}
    cam{1}.command(name{1});
  end
  check(any(cam{1}.status() == [0 1]), 'the status is a bit');
  expectError(@() cam{1}.command('pause'), 'kvcore:BadInput', 'unknown command ''pause''');
  block = cam{1}.readEeprom();
  check(isa(block, 'uint8') && isequal(size(block), [504 1]), 'the block is 504 x 1 uint8');
  check(isequal(char(block(3:6)'), 'VINF'), 'the block carries its signature');
  number = double(typecast(block(9:12), 'uint32'));  % the camera number, little-endian at 8
  check(number == cam{1}.info('camera-number'), 'the block names the camera (%d)', number);
end
end

function skip = correctionsMatchC(ctx)
skip = [];
variants = geometry();
runs = {
  % flags, window ([] whole sensor), offset index, gain index, repair row, lower rows' offset
  3, [], 0, 0, 0, 0
  1, [], 1, 0, 0, 0
  0, [], 0, 0, 0, 0                    % the reference stage alone on variant 3, a copy elsewhere
  7, [], 0, 1, 300, -7                 % the row stage of class-2 sensors
  3, [17 9 301 123], 1, 1, 0, 0
  7, [64 200 512 256], 0, 0, 100, 12
};
for variant = 1:3
  c = kvcore.Correction(cameraNumber(variant), variant);
  for k = 1:size(runs, 1)
    [flags, window, offsetIndex, gainIndex, repairRow, lowerRowsOffset] = runs{k, :};
    if isempty(window)
      window = [0 0 variants(variant, 1:2)];
    end
    raw = rawFrame(variant, window);
    ours = c.correct(raw, 'Flags', flags, 'Window', window, 'OffsetIndex', offsetIndex, 'GainIndex', gainIndex, ...
                     'RepairRow', repairRow, 'LowerRowsOffset', lowerRowsOffset);
    theirs = correctedByC(ctx, variant, raw, flags, window, offsetIndex, gainIndex, repairRow, lowerRowsOffset);
    check(isa(ours, 'uint8') && isequal(size(ours), window([3 4])), 'variant %d run %d: size %s', variant, k, ...
          mat2str(size(ours)));
    check(isequal(ours, theirs), 'variant %d run %d: %d bytes differ from the C call', variant, k, ...
          nnz(ours ~= theirs));
    pixels = raw(variants(variant, 3) + 1:end, :);
    check(flags == 0 || any(ours(:) ~= pixels(:)), 'variant %d run %d corrected nothing', variant, k);
  end
  delete(c);
end
end

function skip = mapsAreTheItems(~)
skip = [];
for variant = 1:3
  % Without a calibration file the object has no maps at all.
  none = kvcore.Correction(999999999, variant);
  expectError(@() none.gainMap(0), 'kvcore:NoBuffer', 'KV_ERROR_NO_BUFFER (9)');
  c = kvcore.Correction(cameraNumber(variant), variant);
  [offsets, gains] = calibrationMaps(variant);
  for index = 0:1
    map = c.offsetMap(index);
    check(isa(map, 'uint8') && isequal(map, offsets{index + 1}), 'variant %d offset map %d', variant, index);
    map = c.gainMap(index);
    check(isa(map, 'uint16') && isequal(map, gains{index + 1}), 'variant %d gain map %d', variant, index);
  end
  delete(c);
end
end

function skip = correctionRefusals(~)
skip = [];
c = kvcore.Correction(cameraNumber(3), 3);
good = zeros(c.rawSize(), 'uint8');
refusals = {
  % raw frame, options, identifier, message
  double(good), {}, 'kvcore:BadInput', 'uint8 matrix of 2320 x 1728'
  good', {}, 'kvcore:BadInput', 'not uint8 1728 x 2320'           % the image's orientation: transpose it
  good(1:end - 1, :), {}, 'kvcore:BadInput', 'not uint8 2319 x 1728'
  zeros(8, 40, 'uint8'), {'Window', [2280 0 8 8]}, 'kvcore:BadInput', 'uint8 matrix of 40 x 8'
  zeros(40, 8, 'uint8'), {'Window', [2281 0 8 8]}, 'kvcore:InvalidArg', 'KV_ERROR_INVALID_ARG (2)'  % beyond
  good, {'Flags', 2}, 'kvcore:BadInput', 'only together with the offset stage'
  good, {'Flags', 8}, 'kvcore:BadInput', 'a sum of OFFSET (1), GAIN (2) and REPAIR_ROW (4)'
  good, {'Flags', 1.5}, 'kvcore:BadInput', 'a sum of OFFSET'
  good, {'OffsetIndex', -1}, 'kvcore:BadInput', 'the offset index must be a whole number'
  good, {'RepairRow', 2^32}, 'kvcore:BadInput', 'the repair row must be a whole number'
  good, {'GainIndex', 0.5}, 'kvcore:BadInput', 'the gain index must be a whole number'
  good, {'Window', [0 0 2288]}, 'kvcore:BadInput', 'the window is [left top width height]'
  good, {'Widow', [0 0 8 8]}, 'kvcore:BadInput', 'unknown option ''Widow'''
  good, {'Flags'}, 'kvcore:BadInput', 'name-value pairs'
};
for k = 1:size(refusals, 1)
  [raw, options, identifier, message] = refusals{k, :};
  expectError(@() c.correct(raw, options{:}), identifier, message);
end
expectError(@() kvcore.Correction(1, 4), 'kvcore:BadInput', 'the sensor variant is 1, 2 or 3, not 4');
check(isequal(size(c.correct(zeros(40, 8, 'uint8'), 'Window', [2280 1720 8 8])), [8 8]), ...
      'the last corner window corrects');
end

function skip = useAfterClose(ctx)
skip = [];
cam = openCamera(ctx, 0);
close(cam);
close(cam);  % closing again does nothing
check(~cam.isOpen(), 'a closed camera says so');
calls = {@() cam.get('Exposure'), @() cam.set('Gain', 1), @() cam.range('Gain'), @() cam.info('width'), ...
         @() cam.info(), @() cam.command('start'), @() cam.status(), @() cam.readEeprom(), ...
         @() cam.get('RowMask'), @() cam.set('RowMask', true(1728, 1))};
for k = 1:numel(calls)
  expectError(calls{k}, 'kvcore:Closed', 'the camera is closed');
end
c = kvcore.Correction(cameraNumber(1), 1);
delete(c);
expectError(@() c.correct(zeros(c.rawSize(), 'uint8')), 'kvcore:Closed', 'the correction object is closed');
expectError(@() c.offsetMap(0), 'kvcore:Closed', 'the correction object is closed');
% An id the gateway never gave, or gave to the other kind of object, reaches no driver handle.
forged = {uint64(0), uint64(12345), uint64(2^40)};
for k = 1:numel(forged)
  expectError(@() kvcore_mex('status', forged{k}), 'kvcore:Closed', 'the camera is closed');
end
expectError(@() kvcore_mex('status', 7), 'kvcore:BadInput', 'uint64 scalar');
correctionId = kvcore_mex('imageopen', cameraNumber(1), 1);
expectError(@() kvcore_mex('status', correctionId), 'kvcore:Closed', 'the camera is closed');
kvcore_mex('imageclose', correctionId);
expectError(@() kvcore_mex('imageclose', correctionId), 'kvcore:Closed', 'the correction object is closed');
expectError(@() kvcore_mex('frobnicate'), 'kvcore:BadInput', 'unknown kvcore_mex command');
expectError(@() kvcore_mex('status'), 'kvcore:BadInput', 'takes 1 arguments, not 0');
end

function skip = forgottenCameraCleared(ctx)
skip = [];
folder = getenv('KVCORE_CONFIG_DIR');
found = kvcore.discover(ctx.bin);
cam = kvcore.Camera(found(2));
cam.set('Exposure', 777);
check(isempty(dir(fullfile(folder, '*.xml'))), 'nothing written while the camera is open');
clear cam;  % the last variable: the object is deleted, which closes the camera
check(numel(dir(fullfile(folder, '*.xml'))) == 1, 'the configuration file was written');
again = kvcore.Camera(found(2));
check(again.get('Exposure') == 777, 'the next open starts from the saved settings');
end

function skip = clearMexKeepsObjects(ctx)
skip = [];
folder = getenv('KVCORE_CONFIG_DIR');
cam = openCamera(ctx, 1);
cam.set('Gain', 3);
clear('kvcore_mex');  % the MEX file stays loaded while it holds an open object
check(cam.get('Gain') == 3, 'the camera is still open');
correction = kvcore.Correction(cameraNumber(1), 1);
clear('cam', 'correction');
clear('kvcore_mex');  % nothing open: it may go now, and comes back at the next call
check(numel(dir(fullfile(folder, '*.xml'))) == 1, 'the camera was closed and saved');
cam = openCamera(ctx, 1);
check(cam.get('Gain') == 3, 'the next open starts from the saved settings');
end

function skip = cameraOpenAtExit(ctx)
skip = [];
% Another Octave ends with two cameras open: one held by a kvcore.Camera (Octave deletes the
% object at exit), one by the gateway's id alone (only the MEX file's exit handler closes it).
if ~exist('OCTAVE_VERSION', 'builtin')
  skip = 'starts another GNU Octave';
  return;
end
folder = getenv('KVCORE_CONFIG_DIR');
script = sprintf(['addpath(''%s''); addpath(''%s''); found = kvcore.discover(''%s''); ', ...
                  'cam = kvcore.Camera(found(2)); cam.set(''Exposure'', 555); ', ...
                  'id = kvcore_mex(''open'', 0); kvcore_mex(''set'', id, 0, 4444); exit(0);'], ...
                 packageFolder(), fileparts(which('kvcore_mex')), ctx.bin);
octave = fullfile(OCTAVE_HOME(), 'bin', 'octave');
[status, output] = system(sprintf('"%s" --no-gui --norc --eval "%s" 2>&1', octave, script));
check(status == 0, 'the other Octave failed: %s', output);
check(numel(dir(fullfile(folder, '*.xml'))) == 2, 'both configuration files were written at exit');
found = kvcore.discover(ctx.bin);
cams = {kvcore.Camera(found(1)), kvcore.Camera(found(2))};
check(cams{2}.get('Exposure') == 555, 'the object''s setting was saved at exit');
check(cams{1}.get('Exposure') == 4444, 'the gateway''s own camera was saved at exit');
end

function skip = serveClient(ctx)
skip = [];
if isempty(ctx.serveUrl)
  skip = 'no kvtool serve address given';
  return;
end
server = kvcore.ServeClient(ctx.serveUrl);
cameras = server.cameras();
check(numel(cameras) == 2 && cameras(1).width == 2320, 'the server lists the two cameras');
server.setParameters(1, struct('Exposure', 1500, 'Gain', 2));
parameters = server.parameters(1);
check(parameters.Exposure.value == 1500 && parameters.Gain.value == 2, 'the settings read back');
try
  server.setParameters(1, struct('Gain', 9));
  error('test:failed', 'a gain of 9 was taken');
catch err
  check(strcmp(err.identifier, 'kvcore:ServeError') && has(err.message, '422'), 'refused: %s', err.message);
  check(has(err.message, 'Gain'), 'the refusal names the parameter: %s', err.message);
end
parameters = server.parameters(1);
check(parameters.Gain.value == 2, 'a refused setting changes nothing');
expectError(@() server.command(1, '../../shutdown'), 'kvcore:BadInput', 'start, stop, trigger or reset');
expectError(@() server.status(0.5), 'kvcore:BadInput', 'the camera key is a whole number');
server.command(1, 'trigger');
status = server.status(1);
check(any(status.status == [0 1]), 'the status is a bit');
wrong = kvcore.ServeClient(regexprep(ctx.serveUrl, 'token=[0-9a-f]+', ['token=', repmat('0', 1, 64)]));
try
  wrong.cameras();
  error('test:failed', 'a wrong token was let in');
catch err
  % Octave's webread gives no status code, only that the server refused.
  check(strcmp(err.identifier, 'kvcore:ServeError') && has(err.message, 'GET /api/cameras refused'), ...
        'refused: %s', err.message);
end
end

% ---- Helpers ----

function check(condition, varargin)
if ~condition
  error('test:failed', varargin{:});
end
end

function yes = has(text, part)
yes = ~isempty(strfind(text, part));
end

function expectError(call, identifier, messagePart)
try
  call();
catch err
  check(strcmp(err.identifier, identifier), 'wanted %s, got %s: %s', identifier, err.identifier, err.message);
  check(has(err.message, messagePart), 'the message "%s" lacks "%s"', err.message, messagePart);
  return;
end
error('test:failed', 'no error; wanted %s ("%s")', identifier, messagePart);
end

function folder = freshFolder(ctx, name)
folder = tempname(ctx.work);
folder = [folder, '-', name];
mkdir(folder);
end

function names = writable()
names = {'Exposure', 'Period', 'Gain', 'RecordMode', 'SyncInCfg', 'ROI-Y0', 'ROI-Y1', 'ROIMode', 'ExpMode', ...
         'PixGain', 'TriggerInCfg', 'PostTriggerFrame'};
end

function cam = openCamera(ctx, key)
kvcore.discover(ctx.bin);
cam = kvcore.Camera(key);
end

function cams = openBoth(ctx)
found = kvcore.discover(ctx.bin);
cams = {kvcore.Camera(found(1)), kvcore.Camera(found(2))};
end

function folder = packageFolder()
folder = fileparts(fileparts(which('kvcore.discover')));
end

function g = geometry()
g = [1280 1024 0; 2320 1728 0; 2288 1728 32];  % width, height, reference columns
end

function number = cameraNumber(variant)
number = 4200000 + variant;  % from one million on the calibration file has the long name form
end

function [offsets, gains] = calibrationMaps(variant)
% Two offset and two gain items of values in their working ranges, Width x Height as the
% driver stores them (one column per sensor row).
g = geometry();
rand('seed', variant);
offsets = {uint8(floor(rand(g(variant, 1:2)) * 64)), uint8(floor(rand(g(variant, 1:2)) * 64))};
gains = {uint16(700 + floor(rand(g(variant, 1:2)) * 800)), uint16(700 + floor(rand(g(variant, 1:2)) * 800))};
end

function writeCalibrationFiles(ctx)
for variant = 1:3
  [offsets, gains] = calibrationMaps(variant);
  write_calibration_file(fullfile(ctx.work, 'common', 'CameraFiles'), cameraNumber(variant), offsets, gains);
end
end

function raw = rawFrame(variant, window)
% A raw frame of the window in the driver's layout: reference columns of 14..19, then pixels.
g = geometry();
rand('seed', 100 + variant);
raw = uint8(floor(rand(g(variant, 3) + window(3), window(4)) * 256));
raw(1:g(variant, 3), :) = uint8(14 + floor(rand(g(variant, 3), window(4)) * 6));
end

function out = correctedByC(ctx, variant, raw, flags, window, offsetIndex, gainIndex, repairRow, lowerRowsOffset)
rawFile = fullfile(ctx.work, 'raw');
outFile = fullfile(ctx.work, 'out');
file = fopen(rawFile, 'w');
fwrite(file, raw, 'uint8');
fclose(file);
command = sprintf('"%s" %d %d %d %d %d %d %d %d %d %d %d "%s" "%s"', fullfile(ctx.bin, 'kvcore_correct_frame'), ...
                  cameraNumber(variant), variant, flags, offsetIndex, gainIndex, repairRow, window, ...
                  lowerRowsOffset, rawFile, outFile);
[status, output] = system(command);
check(status == 0, 'kvcore_correct_frame failed: %s', output);
file = fopen(outFile, 'r');
out = uint8(fread(file, window([3 4]), 'uint8'));
fclose(file);
end
