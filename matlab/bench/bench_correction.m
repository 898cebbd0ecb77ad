function bench_correction(binDir)
%BENCH_CORRECTION Full-frame corrections from Octave (or MATLAB) beside the same call from C:
%   ns per correction, and frames per second of the C call and of the class.
%   bench_correction(binDir): binDir holds libkvcore.so and kvcore_correct_timing. Both sides
%   correct the same raw frame with the same calibration file and are timed alike: the fastest
%   of ROUNDS rounds of CALLS corrections after one warm-up correction that reads the maps; the
%   sides take turns REPEATS times and each keeps its fastest round, so that other work on a
%   shared machine disturbs both alike. Octave is timed three ways: Correction.correct in the
%   driver's layout (no copy), the gateway alone (kvcore_mex, without the class), and the
%   image's orientation (raw.' in, out.' back: the two transposes such a caller pays). Beside
%   them: what a new uint8 matrix of the frame's size costs Octave itself (zeros), since Octave
%   copies every integer matrix a MEX file returns into one of its own; and the fixed cost of a
%   call on an 8 x 8 window, through the class and through the gateway.
ROUNDS = 20; CALLS = 50; REPEATS = 3;
CAMERA = 4300000;
work = tempname();
mkdir(work);
mkdir(fullfile(work, 'CameraFiles'));
setenv('ZORCOMMON', work);
setenv('KVCORE_CONFIG_DIR', work);
geometry = [1280 1024 0; 2320 1728 0; 2288 1728 32];
cases = {'offset+gain', 3; 'offset+gain+repair', 7};
fprintf('%-8s %-20s %10s %10s %9s %10s %9s %12s %12s %7s %9s\n', 'variant', 'flags', 'C ns', 'class ns', ...
        'overhead', 'gateway ns', 'overhead', 'transposed', 'new matrix', 'C fps', 'class fps');
for variant = 1:3
  width = geometry(variant, 1); height = geometry(variant, 2); reference = geometry(variant, 3);
  rand('seed', variant);
  write_calibration_file(fullfile(work, 'CameraFiles'), CAMERA + variant, {uint8(floor(rand(width, height) * 64))}, ...
                         {uint16(768 + floor(rand(width, height) * 512))});
  raw = uint8(floor(rand(reference + width, height) * 256));
  raw(1:reference, :) = 16;
  file = fopen(fullfile(work, 'raw'), 'w');
  fwrite(file, raw, 'uint8');
  fclose(file);
  image = raw.';  % the frame in the image's orientation, Height x row bytes
  for k = 1:size(cases, 1)
    flags = cases{k, 2};
    best = inf(1, 5);
    for repeat = 1:REPEATS
      [status, text] = system(sprintf('"%s" %d %d %d "%s" %d %d', fullfile(binDir, 'kvcore_correct_timing'), ...
                                      CAMERA + variant, variant, flags, fullfile(work, 'raw'), ROUNDS, CALLS));
      if status ~= 0
        error('bench:c', 'kvcore_correct_timing failed: %s', text);
      end
      best(1) = min(best(1), str2double(text));
      c = kvcore.Correction(CAMERA + variant, variant);
      c.correct(raw, 'Flags', flags, 'RepairRow', height / 2);
      best(2) = min(best(2), fastest(@() c.correct(raw, 'Flags', flags, 'RepairRow', height / 2), ROUNDS, CALLS));
      id = kvcore_mex('imageopen', CAMERA + variant, variant);
      kvcore_mex('correct', id, raw, flags, 0, 0, height / 2, 0, 0, width, height, 0);
      best(3) = min(best(3), fastest(@() kvcore_mex('correct', id, raw, flags, 0, 0, height / 2, 0, 0, width, ...
                                                    height, 0), ROUNDS, CALLS));
      kvcore_mex('imageclose', id);
      best(4) = min(best(4), fastest(@() c.correct(image.', 'Flags', flags, 'RepairRow', height / 2).', ...
                                     ROUNDS, max(1, CALLS / 5)));
      delete(c);
      best(5) = min(best(5), fastest(@() zeros(width, height, 'uint8'), ROUNDS, CALLS));
    end
    fprintf('%-8d %-20s %10.0f %10.0f %8.1f%% %10.0f %8.1f%% %12.0f %12.0f %7.0f %9.0f\n', variant, cases{k, 1}, ...
            best(1), best(2), 100 * (best(2) / best(1) - 1), best(3), 100 * (best(3) / best(1) - 1), best(4), ...
            best(5), 1e9 / best(1), 1e9 / best(2));
  end
end
c = kvcore.Correction(CAMERA + 1, 1);
small = zeros(8, 8, 'uint8');
id = kvcore_mex('imageopen', CAMERA + 1, 1);
fprintf('fixed cost per call (8 x 8 window): class %.0f ns, gateway %.0f ns\n', ...
        fastest(@() c.correct(small, 'Window', [0 0 8 8]), ROUNDS, CALLS), ...
        fastest(@() kvcore_mex('correct', id, small, 3, 0, 0, 0, 0, 0, 8, 8, 0), ROUNDS, CALLS));
kvcore_mex('imageclose', id);
delete(c);
rmdir(work, 's');
end

function ns = fastest(call, rounds, calls)
% The mean time of one call in the fastest of rounds rounds, in ns.
ns = inf;
for r = 1:rounds
  start = tic();
  for i = 1:calls
    out = call();  %#ok<NASGU> the result is kept, as a caller keeps it
  end
  ns = min(ns, toc(start) / calls * 1e9);
end
end
