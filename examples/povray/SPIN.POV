// A box on a checkered floor that turns an eighth of a quarter turn a
// frame.  The clock is the frame number, so any range of frames renders
// from this one scene, and a frame looks the same whatever range it is in.
#version 3.7;
global_settings { assumed_gamma 1.0 }
camera { location <0, 2, -5> look_at <0, 0, 0> }
light_source { <-4, 6, -4> color rgb 1 }
background { color rgb <0.1, 0.1, 0.2> }
plane { y, -1 pigment { checker color rgb 1 color rgb 0.3 } }
box { -1, 1 rotate y * 90 * (clock - 1) / 8 pigment { color rgb <0.9, 0.4, 0.1> } }
