function path = write_calibration_file(folder, number, offsets, gains)
%WRITE_CALIBRATION_FILE Writes the calibration file of camera number into folder, in the format
%   the driver reads: "ZOR-CCF\0", two header words, then a record of the offset items (uint8)
%   and one of the gain items (uint16), each behind a 32-byte header (type, data length, item
%   count, item size, bits per value, 12 reserved bytes). offsets and gains are cell arrays of
%   Width x Height maps (one column per sensor row, as the driver stores them).
if number < 1000000
  name = sprintf('vemto_tq_%08d.dat', number);
else
  name = sprintf('vemto_%02d_%04d_%04d.dat', floor(number / 100000000), mod(floor(number / 10000), 10000), ...
                 mod(number, 10000));
end
path = fullfile(folder, name);
file = fopen(path, 'w', 'ieee-le');
fwrite(file, [uint8('ZOR-CCF'), 0], 'uint8');
fwrite(file, [hex2dec('00010002'), 0], 'uint32');
writeRecord(file, 1, offsets, 'uint8', 8);
writeRecord(file, 2, gains, 'uint16', 16);
fclose(file);
end

function writeRecord(file, type, items, precision, bits)
itemSize = numel(items{1}) * bits / 8;
fwrite(file, [type, itemSize * numel(items), numel(items), itemSize, bits], 'uint32');
fwrite(file, repmat(165, 1, 12), 'uint8');
for k = 1:numel(items)
  fwrite(file, items{k}, precision);
end
end
