classdef Camera < handle
  %CAMERA An open camera of the last discovery (KvOpenCamera).
  %   cam = kvcore.Camera(key) opens the camera with that key (or a struct of kvcore.discover);
  %   kvcore:NotFound when the last discovery has no such key. delete(cam), clearing the last
  %   variable that holds it, or close(cam) saves the camera's configuration file and frees its
  %   serial port; a camera left open when MATLAB or Octave ends is closed and saved as well.
  %   After close every method raises kvcore:Closed.
  %
  %   Parameters by the names of kvtool and the configuration file (any case): Exposure, Period,
  %   Gain, RecordMode, SyncInCfg, ROI-Y0, ROI-Y1, ROIMode, RowMask, ExpMode, PixGain,
  %   OverlapRow, ModeIndex, ModeGroup (read only), TriggerInCfg, PostTriggerFrame.
  %
  %     cam.set('Exposure', 5000); cam.get('Period'); cam.range('Exposure')  % [1 9999]
  %     cam.set('RowMask', mod(0:cam.Height-1, 2) == 0); cam.set('ROIMode', 1);
  %     cam.command('start'); cam.status(); cam.info('firmware-version'); cam.info()
  %     block = cam.readEeprom();                                              % 504 x 1 uint8
  %
  %   Refusals are errors with the identifier of the driver's status (kvcore:InvalidValue,
  %   kvcore:InvalidId, kvcore:NotAvailable, ...) whose message names the parameter and its
  %   present range; mistakes found before the driver is called are kvcore:BadInput. A refused
  %   call changes nothing. Calls come from MATLAB's one thread, as the driver needs.

  properties (SetAccess = private)
    Key     % the camera's key in the last discovery
    Width   % image width in pixels
    Height  % rows of the sensor (the row mask's length)
  end

  properties (Access = private)
    Id = uint64(0)  % the gateway's id of the open camera; 0 once closed
  end

  methods
    function cam = Camera(key)
      if isstruct(key) && isscalar(key) && isfield(key, 'key')
        key = key.key;
      end
      cam.Id = kvcore_mex('open', key);
      cam.Key = double(key);
      try
        cam.Width = kvcore_mex('info', cam.Id, 6);
        cam.Height = kvcore_mex('info', cam.Id, 7);
      catch err
        close(cam);
        rethrow(err);
      end
    end

    function delete(cam)
      % A destructor raises nothing: at exit the gateway may have closed the object already.
      try
        close(cam);
      catch
      end
    end

    function close(cam)
      %CLOSE Saves the configuration file and closes the camera. Closing again does nothing.
      if cam.Id ~= 0
        id = cam.Id;
        cam.Id = uint64(0);
        kvcore_mex('close', id);
      end
    end

    function open = isOpen(cam)
      open = cam.Id ~= 0;
    end

    function value = get(cam, name)
      %GET The value of a parameter by name; RowMask is a logical column of Height rows.
      %   kvcore:NotAvailable when the camera cannot give the value with its present settings.
      parameter = kvcore.Camera.lookupName(name, kvcore.Camera.parameterNames(), 'parameter');
      if parameter == 8
        value = kvcore_mex('getmask', cam.Id);
        return;
      end
      try
        value = kvcore_mex('get', cam.Id, parameter);
      catch err
        if ~strcmp(err.identifier, 'kvcore:NotAvailable')
          rethrow(err);
        end
        kvcore.Camera.withDetail(err, sprintf('%s cannot be given for this camera with its present settings', ...
                                 kvcore.Camera.parameterName(parameter)));
      end
    end

    function set(cam, name, value)
      %SET Sets a parameter by name and writes it to the camera.
      %   kvcore:InvalidValue when the value lies outside the present range (which follows
      %   other settings), kvcore:InvalidId for a read-only parameter; the camera keeps its
      %   setting then. RowMask takes a vector of Height logicals or numbers (non-zero selects).
      parameter = kvcore.Camera.lookupName(name, kvcore.Camera.parameterNames(), 'parameter');
      if parameter == 8
        kvcore_mex('setmask', cam.Id, value);
        return;
      end
      if ~isnumeric(value) || ~isreal(value) || ~isscalar(value)
        error('kvcore:BadInput', '"%s" takes a real number, not a %s of %s', kvcore.Camera.parameterName(parameter), ...
              class(value), mat2str(size(value)));
      end
      what = sprintf('%s=%s refused', kvcore.Camera.parameterName(parameter), num2str(value, 17));
      if value < 0 || value > 4294967295 || value ~= fix(value)
        % The driver takes a 32-bit unsigned number: anything else would reach it as another value.
        error('kvcore:BadInput', '%s: %s; nothing was applied', what, rangeText(cam, parameter));
      end
      try
        kvcore_mex('set', cam.Id, parameter, value);
      catch err
        if strcmp(err.identifier, 'kvcore:InvalidValue')
          kvcore.Camera.withDetail(err, sprintf('%s: %s', what, rangeText(cam, parameter)));
        elseif strcmp(err.identifier, 'kvcore:InvalidId') && any(parameter == [11 12 13])
          kvcore.Camera.withDetail(err, sprintf('%s: it is read only; the camera derives it from other settings', what));
        end
        rethrow(err);
      end
    end

    function bounds = range(cam, name)
      %RANGE The range [minimum maximum] of a parameter as it is now.
      bounds = kvcore_mex('range', cam.Id, kvcore.Camera.lookupName(name, kvcore.Camera.parameterNames(), 'parameter'));
    end

    function value = info(cam, name)
      %INFO An information item by kvtool's name ('width', 'camera-number', ...), or with no
      %   name all of them as a struct (cameraKey, sensorClass, ..., class1Flag).
      names = kvcore.Camera.infoNames();
      if nargin > 1
        value = kvcore_mex('info', cam.Id, kvcore.Camera.lookupName(name, names, 'information item'));
        return;
      end
      value = struct();
      for item = 1:numel(names)
        value.(kvcore.Camera.camelName(names{item})) = kvcore_mex('info', cam.Id, item - 1);
      end
    end

    function command(cam, name)
      %COMMAND Sends 'start', 'stop', 'trigger' or 'reset'.
      kvcore_mex('command', cam.Id, kvcore.Camera.lookupName(name, {'start', 'stop', 'trigger', 'reset'}, 'command'));
    end

    function value = status(cam)
      %STATUS Bit 0 of the camera's status register (1 also when the camera does not answer).
      value = kvcore_mex('status', cam.Id);
    end

    function block = readEeprom(cam)
      %READEEPROM The camera's information block as it reads back: 504 x 1 uint8, with the
      %   current values of registers 2 and 3 as 16-bit words at offsets 0xD4 and 0xD6.
      block = kvcore_mex('eeprom', cam.Id);
    end
  end

  methods (Access = private)
    function text = rangeText(cam, parameter)
      try
        bounds = kvcore_mex('range', cam.Id, parameter);
        text = sprintf('the value must lie in %d..%d now', bounds(1), bounds(2));
      catch
        text = 'the value is out of its range';
      end
    end
  end

  methods (Static, Access = private)
    function id = lookupName(name, names, what)
      %LOOKUPNAME The driver's number (0-based) of a name of the list names, in any case, as kvtool
      %   looks names up; kvcore:BadInput for a name the list lacks.
      if ~(ischar(name) && (isrow(name) || isempty(name))) && ~(isstring(name) && isscalar(name))
        error('kvcore:BadInput', 'the %s is named by text, not a %s', what, class(name));
    end
    index = find(strcmpi(char(name), names), 1);
    if isempty(index)
      error('kvcore:BadInput', 'unknown %s ''%s''; known: %s', what, char(name), strjoin(names, ', '));
    end
    id = index - 1;
    end

    function names = parameterNames()
      %PARAMETERNAMES The acquisition parameters by id (KV_PARAM_... + 1), as kvtool and the
      %   configuration file name them.
      names = {'Exposure', 'Period', 'Gain', 'RecordMode', 'SyncInCfg', 'ROI-Y0', 'ROI-Y1', 'ROIMode', ...
               'RowMask', 'ExpMode', 'PixGain', 'OverlapRow', 'ModeIndex', 'ModeGroup', 'TriggerInCfg', ...
               'PostTriggerFrame'};
    end

    function name = parameterName(parameter)
      %PARAMETERNAME The name of a parameter id, as refusals name it.
      names = kvcore.Camera.parameterNames();
      name = names{parameter + 1};
    end

    function names = infoNames()
      %INFONAMES The information items by id (KV_INFO_... + 1), as kvtool names them.
      names = {'camera-key', 'sensor-class', 'model-code', 'camera-number', 'config-code', 'grabber-tag', ...
               'width', 'height', 'firmware-version', 'calibration-file', 'row-mask-support', ...
               'sensor-variant', 'reserved', 'reference-columns', 'class1-flag'};
    end

    function field = camelName(name)
      %CAMELNAME A kvtool item name as a struct field: 'camera-number' -> 'cameraNumber'.
      words = strsplit(name, '-');
      for k = 2:numel(words)
        words{k}(1) = upper(words{k}(1));
    end
    field = [words{:}];
    end

    function withDetail(err, detail)
      %WITHDETAIL Raises the same failure of the driver again, with words that name what was asked:
      %   "KvSetParameter failed with KV_ERROR_INVALID_VALUE (7): Exposure=20000 refused: ...".
      error(err.identifier, '%s: %s', err.message, detail);
    end
  end
end
