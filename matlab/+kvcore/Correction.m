classdef Correction < handle
  %CORRECTION A correction object for one camera number and sensor variant (1, 2 or 3).
  %   c = kvcore.Correction(cameraNumber, sensorVariant) never talks to the camera: the maps
  %   come from the camera's calibration file, read when a correction first asks for an index.
  %   delete(c), clearing its last variable, or close(c) releases it and its maps.
  %
  %   Frames are in the driver's layout, one matrix column per sensor row, so no copy is made:
  %   a raw frame is a uint8 matrix of rawSize(c) = [ReferenceColumns + Width, Height] (the
  %   reference columns of a row first), and correct returns Width x Height uint8. An image
  %   of Height x Width (rows down, as imshow shows it) is its transpose: out.' or
  %   imshow(out.'); a frame grabbed as Height x (row bytes) goes in as raw.', which costs a
  %   copy of the frame.
  %
  %     c = kvcore.Correction(d.cameraNumber, d.sensorVariant);
  %     out = c.correct(raw);                                   % offset and gain stages
  %     out = c.correct(raw, 'Flags', 7, 'RepairRow', 864);     % and the repair row
  %     part = c.correct(rawPart, 'Window', [left top width height]);
  %     offsets = c.offsetMap(0); gains = c.gainMap(0);         % Width x Height
  %
  %   Options of correct: Flags (kvcore.Correction.OFFSET, GAIN only together with OFFSET,
  %   REPAIR_ROW; default OFFSET + GAIN), Window ([left top width height] on the sensor;
  %   default the whole sensor), OffsetIndex, GainIndex, RepairRow, LowerRowsOffset (default 0).
  %   A window reaching beyond the sensor is kvcore:InvalidArg from the driver, which writes
  %   nothing; wrong classes, sizes or flags are kvcore:BadInput before the driver is called.
  %   Distinct objects are independent: one per camera, or per frame size, keeps its maps.

  properties (Constant)
    OFFSET = 1      % the offset stage (reference-column dark correction and offset map)
    GAIN = 2        % the gain stage, only together with OFFSET
    REPAIR_ROW = 4  % the repair row replaced by its neighbours (class-2 sensors)
  end

  properties (SetAccess = private)
    CameraNumber
    SensorVariant
    Width             % sensor width in pixels
    Height            % sensor rows
    ReferenceColumns  % bytes in front of every raw row: 32 on sensor variant 3, else 0
  end

  properties (Access = private)
    Id = uint64(0)  % the gateway's id of the driver's object; 0 once closed
  end

  methods
    function c = Correction(cameraNumber, sensorVariant)
      c.Id = kvcore_mex('imageopen', cameraNumber, sensorVariant);
      c.CameraNumber = double(cameraNumber);
      c.SensorVariant = double(sensorVariant);
      geometry = [1280 1024 0; 2320 1728 0; 2288 1728 32];
      c.Width = geometry(sensorVariant, 1);
      c.Height = geometry(sensorVariant, 2);
      c.ReferenceColumns = geometry(sensorVariant, 3);
    end

    function delete(c)
      % A destructor raises nothing: at exit the gateway may have closed the object already.
      try
        close(c);
      catch
      end
    end

    function close(c)
      %CLOSE Releases the object and its maps. Closing again does nothing.
      if c.Id ~= 0
        id = c.Id;
        c.Id = uint64(0);
        kvcore_mex('imageclose', id);
      end
    end

    function open = isOpen(c)
      open = c.Id ~= 0;
    end

    function dims = rawSize(c, window)
      %RAWSIZE The size of a raw frame of a window (default: the whole sensor):
      %   [ReferenceColumns + width, height].
      if nargin < 2
        window = [0 0 c.Width c.Height];
      end
      dims = [c.ReferenceColumns + window(3), window(4)];
    end

    function out = correct(c, raw, varargin)
      %CORRECT Corrects one raw frame: the corrected window, width x height uint8.
      flags = 3;
      window = [0 0 c.Width c.Height];
      offsetIndex = 0;
      gainIndex = 0;
      repairRow = 0;
      lowerRowsOffset = 0;
      if mod(numel(varargin), 2) ~= 0
        error('kvcore:BadInput', 'the options of correct come in name-value pairs');
      end
      for k = 1:2:numel(varargin)
        value = varargin{k + 1};
        switch lower(varargin{k})
          case 'flags'
            flags = value;
          case 'window'
            if ~isnumeric(value) || numel(value) ~= 4
              error('kvcore:BadInput', 'the window is [left top width height]');
            end
            window = value;
          case 'offsetindex'
            offsetIndex = value;
          case 'gainindex'
            gainIndex = value;
          case 'repairrow'
            repairRow = value;
          case 'lowerrowsoffset'
            lowerRowsOffset = value;
          otherwise
            error('kvcore:BadInput', ['unknown option ''%s'' of correct; known: Flags, Window, OffsetIndex, ' ...
                                      'GainIndex, RepairRow, LowerRowsOffset'], varargin{k});
        end
      end
      % The driver drops a gain stage without the offset stage and ignores unknown bits:
      % refuse flags it would not honour as asked.
      if ~isnumeric(flags) || ~isscalar(flags) || ~any(flags == 0:7)
        error('kvcore:BadInput', 'the flags are a sum of OFFSET (1), GAIN (2) and REPAIR_ROW (4)');
      end
      if bitand(flags, 3) == 2
        error('kvcore:BadInput', 'the gain stage runs only together with the offset stage: Flags 3, not 2');
      end
      out = kvcore_mex('correct', c.Id, raw, flags, offsetIndex, gainIndex, repairRow, window(1), window(2), ...
                       window(3), window(4), lowerRowsOffset);
    end

    function map = offsetMap(c, index)
      %OFFSETMAP Offset map item index (default 0) of the calibration file: Width x Height uint8.
      %   kvcore:NoBuffer before the first correction that ran the offset stage, or without a
      %   calibration file; an item the file lacks gives the map as it was.
      if nargin < 2
        index = 0;
      end
      map = kvcore_mex('map', c.Id, 1, index);
    end

    function map = gainMap(c, index)
      %GAINMAP Gain map item index (default 0): Width x Height uint16, 1024 = gain 1.
      if nargin < 2
        index = 0;
      end
      map = kvcore_mex('map', c.Id, 2, index);
    end
  end
end
