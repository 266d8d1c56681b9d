% The quillabrand plug-in inside GNU Octave: the files it writes, compared byte for byte with the
% hand-written files in expected/, and the errors it raises for misuse.
%
%   octave-cli --no-gui --norc --quiet test_quillabrand.m PLUGIN_DIR EXPECTED_DIR OUT_DIR
%
% Prints "N passed, N failed" and exits with status 1 when a check failed.
1;

function check(ok, what)
  global npass nfail
  if ok
    npass = npass + 1;
  else
    nfail = nfail + 1;
    printf('FAILED: %s\n', what);
  end
end

function text = file_text(path)
  text = [];
  fid = fopen(path, 'r');
  if fid >= 0
    text = fread(fid, Inf, 'uint8=>char')';
    fclose(fid);
  end
end

function check_file(path, expected, what)
  check(strcmp(file_text(path), expected), [what ': ' path]);
end

% The header block of a file of one row and one column, with the radius field given as text.
function text = header_1x1(radius)
  text = ["FileVersion    = 1.03\n" ...
          "filetype       = meteo_on_spiderweb_grid\n" ...
          "NODATA_value   = -999.000\n" ...
          "n_cols         =    1\n" ...
          "n_rows         =    1\n" ...
          "grid_unit      = m\n" ...
          "spw_radius     = " radius "\n" ...
          "spw_rad_unit   = m\n" ...
          "n_quantity     = 3\n" ...
          "quantity1      = wind_speed\n" ...
          "quantity2      = wind_from_direction\n" ...
          "quantity3      = p_drop\n" ...
          "unit1          = m s-1\n" ...
          "unit2          = degree\n" ...
          "unit3          = Pa\n"];
end

% Calls quillabrand with the arguments in the cell array a, expecting the error id and a message
% that begins with message (after the host's "quillabrand: " prefix; the whole message when whole
% is given and true), and no file at path.
function check_error(a, id, message, path, what, whole)
  if exist(path, 'file'), delete(path); end
  try
    quillabrand(a{:});
    check(false, [what ': no error']);
  catch err
    text = regexprep(err.message, '^quillabrand: ', '');
    if nargin > 5 && whole
      ok = strcmp(err.identifier, id) && strcmp(text, message);
    else
      ok = strcmp(err.identifier, id) && strncmp(text, message, length(message));
    end
    check(ok, sprintf('%s: got %s "%s"', what, err.identifier, err.message));
  end
  check(~exist(path, 'file'), [what ': a file was written']);
end

global npass nfail
npass = 0;
nfail = 0;
args = argv();
plugin_dir = args{1};
expected_dir = args{2};
out_dir = args{3};
addpath(plugin_dir);
confirm_recursive_rmdir(false);
if exist(out_dir, 'dir')
  rmdir(out_dir, 's');
end
mkdir(out_dir);
basic = file_text(fullfile(expected_dir, 'basic.spw'));
header_only = file_text(fullfile(expected_dir, 'header_only.spw'));
check(~isempty(basic) && ~isempty(header_only), 'expected files readable');

% The data of expected/basic.spw: 2 steps, 2 rows, 3 columns, the quantities as columns in the
% file's element order (step fastest, then row, then column).
times = [-60; 1440.06];
x_eye = [-75.123456; 123456789.5];
y_eye = [25.5; -0.00004];
wind_speed = [10; 20.5; 11.25; 21.125; 12.004; 22.996; 13; -23.5; 0.5; -0.001; 999999.99; 1e6];
wind_dir = (0:30:330)';
p_drop = [2500.25; 2400.75; -99999.99; -100000; 100; 200; 300; 400; 500; 600; 700; 800];
reference = '2024-09-01 00:00:00   ';
good = {times, x_eye, y_eye, wind_speed, wind_dir, p_drop, 2, 3, 600000, '', reference};

% The file, with trailing blanks in its name.
path = fullfile(out_dir, 'basic.spw');
a = good; a{10} = [path '   '];
quillabrand(a{:});
check_file(path, basic, 'columns');

% Natural shapes give the same file: times as a row, quantities as nt-by-n_rows-by-n_cols arrays.
path = fullfile(out_dir, 'shaped.spw');
a = good; a{10} = path;
a{1} = times'; a{2} = x_eye';
a{4} = reshape(wind_speed, 2, 2, 3); a{5} = reshape(wind_dir, 2, 2, 3); a{6} = reshape(p_drop, 2, 2, 3);
quillabrand(a{:});
check_file(path, basic, 'shaped arrays');

% No time step: the header alone; counts truncated toward zero.
path = fullfile(out_dir, 'header_only.spw');
quillabrand([], [], [], [], [], [], 3.7, -0.5, -0.1, path, '');
check_file(path, header_only, 'header only');

% Writing again replaces the whole content.
path = fullfile(out_dir, 'again.spw');
a = good; a{10} = path;
quillabrand(a{:});
quillabrand([], [], [], [], [], [], 3.7, -0.5, -0.1, path, '');
check_file(path, header_only, 'rewritten');

% Leading blanks stay part of the file name.
here = pwd();
cd(out_dir);
a = good; a{10} = ' lead.spw';
quillabrand(a{:});
cd(here);
check_file(fullfile(out_dir, ' lead.spw'), basic, 'leading blank');

% Texts longer than 256 characters are used whole; a later, shorter name writes that name alone.
folder = fullfile(out_dir, repmat('d', 1, 200));
mkdir(folder);
long_reference = repmat('r', 1, 300);
path = fullfile(folder, [repmat('f', 1, 150) '.spw']);
check(length(path) > 256, 'long path is long');
a = good; a{10} = path; a{11} = [long_reference '  '];
quillabrand(a{:});
check_file(path, strrep(basic, '2024-09-01 00:00:00', long_reference), 'long texts');
a{10} = fullfile(folder, 's.spw');
quillabrand(a{:});
check(numel(dir(folder)) == 4, 'only the two files in the folder');  % with . and ..

% A reference text with characters beyond ASCII goes into the file unchanged (UTF-8).
path = fullfile(out_dir, 'utf8.spw');
a = good; a{10} = path; a{11} = 'Zürich 2024-09-01 00:00:00';
quillabrand(a{:});
check_file(path, strrep(basic, '2024-09-01 00:00:00', 'Zürich 2024-09-01 00:00:00'), 'UTF-8 text');

% Every F field (radius, time and eye pressure drop F10.1, eye position F14.4, grid values F9.2)
% keeps the minus sign of a value below zero that rounds to zero; negative zero has no sign.
% One step of one row and one column, every input the same value.
signs = {-0.00004,  '      -0.0', '       -0.0000', '    -0.00';
         -0.004,    '      -0.0', '       -0.0040', '    -0.00';
         -0.04,     '      -0.0', '       -0.0400', '    -0.04';
         -4.9e-324, '      -0.0', '       -0.0000', '    -0.00';
         -0,        '       0.0', '        0.0000', '     0.00';
         0.00004,   '       0.0', '        0.0000', '     0.00'};
path = fullfile(out_dir, 'signs.spw');
for k = 1:rows(signs)
  [v, f10, f14, f9] = signs{k, :};
  quillabrand(v, v, v, v, v, v, 1, 1, v, path, 'ref');
  expected = [header_1x1(f10) ...
              'TIME           = ' f10 ' minutes since ref +00:00' "\n" ...
              'x_spw_eye      = ' f14 "\n" 'y_spw_eye      = ' f14 "\n" ...
              'p_drop_spw_eye = ' f10 "\n" f9 "\n" f9 "\n" f9 "\n"];
  check_file(path, expected, sprintf('sign of %g', v));
end
check(signbit(signs{5, 1}), 'the table holds a negative zero');

% Misuse: an error under quillabrand:args naming the argument, and no file.
path = fullfile(out_dir, 'never.spw');
a = good; a{10} = path;
args_list = 'expected 11 arguments (times, x_eye, y_eye, wind_speed, wind_from_direction, p_drop, n_rows, n_cols, spw_radius, file_name, reference_time), got ';
check_error(a(1:10), 'quillabrand:args', [args_list '10'], path, 'ten arguments');
check_error({}, 'quillabrand:args', [args_list '0'], path, 'no argument');
not_double = 'must be a real array of doubles (not complex, not sparse)';
b = a; b{1} = int32([1; 2]);
check_error(b, 'quillabrand:args', ['argument 1 (times) ' not_double], path, 'int32 times');
b = a; b{2} = single(x_eye);
check_error(b, 'quillabrand:args', ['argument 2 (x_eye) ' not_double], path, 'single x_eye');
b = a; b{3} = y_eye + 1i;
check_error(b, 'quillabrand:args', ['argument 3 (y_eye) ' not_double], path, 'complex y_eye');
b = a; b{4} = sparse(wind_speed);
check_error(b, 'quillabrand:args', ['argument 4 (wind_speed) ' not_double], path, 'sparse wind_speed');
b = a; b{7} = '2';
check_error(b, 'quillabrand:args', ['argument 7 (n_rows) ' not_double], path, 'text n_rows');
b = a; b{9} = true;
check_error(b, 'quillabrand:args', ['argument 9 (spw_radius) ' not_double], path, 'logical spw_radius');
b = a; b{10} = 42;
check_error(b, 'quillabrand:args', 'argument 10 (file_name) must be a character array', path, 'numeric file_name');
b = a; b{11} = {'ref'};
check_error(b, 'quillabrand:args', 'argument 11 (reference_time) must be a character array', path, 'cell reference_time');
b = a; b{2} = x_eye(1);
check_error(b, 'quillabrand:args', 'argument 2 (x_eye) holds 1 values, fewer than the 2 time steps of argument 1 (times)', path, 'short x_eye');
b = a; b{4} = wind_speed(1:11);
check_error(b, 'quillabrand:args', 'argument 4 (wind_speed) holds 11 values, fewer than the 12 needed (2 steps x 2 rows x 3 columns)', path, 'short wind_speed');
b = a; b{8} = 4;
check_error(b, 'quillabrand:args', 'argument 4 (wind_speed) holds 12 values, fewer than the 16 needed', path, 'more columns than given');
b = a; b{7} = NaN;
check_error(b, 'quillabrand:args', 'argument 7 (n_rows) is nan, not a finite count', path, 'NaN n_rows');
b = a; b{8} = Inf;
check_error(b, 'quillabrand:args', 'argument 8 (n_cols) is inf, not a finite count', path, 'infinite n_cols');
b = a; b{8} = 10000;
check_error(b, 'quillabrand:args', 'argument 8 (n_cols) is 10000: a count must lie between -999 and 9999', path, 'n_cols above 9999');
b = a; b{7} = [];
check_error(b, 'quillabrand:args', 'argument 7 (n_rows) is empty', path, 'empty n_rows');
% A NUL anywhere in a text is refused: cut at the NUL, the name would be another file's.
listing = dir(out_dir);
names_before = sort({listing.name});
victim = fullfile(out_dir, 'victim.spw');
nul_at = sprintf('holds a NUL character at position %d', length(victim) + 1);
b = a; b{10} = [victim char(0) '.new'];
check_error(b, 'quillabrand:args', ['argument 10 (file_name) ' nul_at], victim, 'NUL inside file_name', true);
b = a; b{10} = [victim char(0) '  '];
check_error(b, 'quillabrand:args', ['argument 10 (file_name) ' nul_at], victim, 'NUL ending file_name', true);
b = a; b{11} = ['2024-09-01' char(0) ' 00:00'];
check_error(b, 'quillabrand:args', 'argument 11 (reference_time) holds a NUL character at position 11', path, 'NUL inside reference_time', true);
b = a; b{11} = char(0);
check_error(b, 'quillabrand:args', 'argument 11 (reference_time) holds a NUL character at position 1', path, 'NUL alone as reference_time', true);
listing = dir(out_dir);
check(isequal(sort({listing.name}), names_before), 'NUL texts: the output folder is unchanged');

% Files that cannot be opened or written: an error naming the file and the system's reason.
path = fullfile(out_dir, 'no_such_folder', 'x.spw');
a = good; a{10} = path;
check_error(a, 'quillabrand:file', ['cannot open ''' path ''' for writing: No such file or directory'], path, 'missing folder');
if exist('/dev/full', 'file')
  a = good; a{10} = '/dev/full';
  check_error(a, 'quillabrand:file', 'cannot write ''/dev/full'': No space left on device', fullfile(out_dir, 'none'), 'full disk');
end

% The host is still sound after the errors: one more call writes its file.
path = fullfile(out_dir, 'after_errors.spw');
a = good; a{10} = path;
quillabrand(a{:});
check_file(path, basic, 'after errors');

printf('%d passed, %d failed\n', npass, nfail);
exit(nfail > 0);
