function cameras = discover(folder)
%DISCOVER Discovers every camera on every port of every Camera Link serial library of a folder.
%   cameras = kvcore.discover(folder) scans the serial libraries of folder (clser*.dll; on Linux
%   clser*.so and libclser*.so); kvcore.discover() or kvcore.discover('') the machine's Camera
%   Link serial directory (Windows: the registry value HKEY_LOCAL_MACHINE\Software\cameralink
%   CLSERIALPATH; Linux: $CLSERIALPATH, else /usr/local/lib/cameralink).
%
%   cameras is a 1 x N struct array, one element per camera found (empty when none answers),
%   with the fields key, sensorClass, sensorVariant, modelCode, cameraNumber, configCode,
%   grabberTag, width, height, firmwareVersion, class1Flag, portIdentifier and
%   referenceColumns (32 on sensor variant 3: the bytes in front of every raw row).
%   kvcore.Camera(cameras(i)) opens one. Discovery replaces the driver's list of the last
%   discovery and waits for every port's answer: seconds on a large machine.
if nargin < 1
  folder = '';
end
if isstring(folder)
  folder = char(folder);
end
cameras = kvcore_mex('discover', folder);
end
