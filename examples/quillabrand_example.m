% Writes the spiderweb file of a synthetic cyclone with the quillabrand plug-in to
% build/example/cyclone.spw, whatever the working folder. From the project root, after the plug-in
% is built (bash scripts/quillabrand_example.sh does both):
%
%   octave-cli --no-history examples/quillabrand_example.m
%
% When no quillabrand is on the path, the one built in build/spiderweb/ is taken (in MATLAB, add
% the folder of quillabrand.mexw64 to the path first).
%
% A day of hourly steps; the eye moves north-west across a metric grid; on a polar grid of
% 36 rings by 72 spokes out to 600 km the wind turns counter-clockwise around the eye (northern
% hemisphere) with a Rankine profile, and the pressure drop follows Holland's profile.

nt = 25;                         % time steps
n_rows = 36;                     % rings, from the eye outward
n_cols = 72;                     % spokes, clockwise from north
spw_radius = 600000;             % m
r_max = 40000;                   % radius of maximum wind, m

times = (0:nt-1)' * 60;                         % minutes since the reference time
x_eye = 650000 - 15000 * (0:nt-1)';             % m
y_eye = 2100000 + 20000 * (0:nt-1)';            % m
v_max = linspace(45, 60, nt)';                  % m/s, the cyclone deepens
dp = linspace(4000, 6000, nt)';                 % Pa, pressure drop in the eye

r = (1:n_rows) * spw_radius / n_rows;           % ring radii, m
bearing = (0:n_cols-1) * 360 / n_cols;          % spoke directions, degrees

% The three quantities as nt-by-n_rows-by-n_cols arrays: the step varies fastest, then the ring,
% then the spoke, as quillabrand reads them.
wind_speed = zeros(nt, n_rows, n_cols);
wind_from_direction = zeros(nt, n_rows, n_cols);
p_drop = zeros(nt, n_rows, n_cols);
for it = 1:nt
  profile = v_max(it) * min(r / r_max, (r_max ./ r) .^ 0.6);
  drop = dp(it) * (1 - exp(-r_max ./ r));
  for j = 1:n_cols
    wind_speed(it, :, j) = profile;
    % Counter-clockwise flow: north of the eye the wind comes from the east.
    wind_from_direction(it, :, j) = mod(bearing(j) + 90, 360);
    p_drop(it, :, j) = drop;
  end
end

% The project root is the folder above the one of this file.
root = fileparts(fileparts(mfilename('fullpath')));
if exist('quillabrand') ~= 3  % no MEX file of that name on the path
  addpath(fullfile(root, 'build', 'spiderweb'));
end
out_dir = fullfile(root, 'build', 'example');
if ~exist(out_dir, 'dir')
  mkdir(out_dir);
end
file_name = fullfile(out_dir, 'cyclone.spw');

quillabrand(times, x_eye, y_eye, wind_speed, wind_from_direction, p_drop, ...
            n_rows, n_cols, spw_radius, file_name, '2024-09-01 00:00:00');
fprintf('wrote %s: %d steps of %d x %d values\n', file_name, nt, n_rows, n_cols);
