function v = version()
%VERSION The driver library's version: [major minor].
v = kvcore_mex('version');
end
