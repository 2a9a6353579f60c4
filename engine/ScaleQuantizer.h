#pragma once

// Moves a note that lies outside the scale to the nearest scale degree, the
// short way round the octave; ties go to the lower degree. Scale index 0
// (Chromatic) and indices outside the table leave the note unchanged.
int quantizeToScale (int note, int root, int scaleIndex);
