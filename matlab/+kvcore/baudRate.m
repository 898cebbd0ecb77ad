function code = baudRate(newCode)
%BAUDRATE The Camera Link baud-rate code that discovery and camera open try first.
%   code = kvcore.baudRate() reads it (0: no preference); kvcore.baudRate(code) sets it for this
%   process: one code of 1 (9600 baud), 2, 4, 8 (57600, the default), 16, 32, 64 or 128
%   (921600 baud), or 0. kvcore:InvalidValue for a non-zero code without a rate in its low 8 bits.
if nargin > 0
  kvcore_mex('setbaud', newCode);
end
code = kvcore_mex('getbaud');
end
