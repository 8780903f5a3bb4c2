// A box on a checkered floor that turns a quarter turn over the
// animation.  Each frame's INI file gives the clock, from 0 to 7/8.
#version 3.7;
global_settings { assumed_gamma 1.0 }
camera { location <0, 2, -5> look_at <0, 0, 0> }
light_source { <-4, 6, -4> color rgb 1 }
background { color rgb <0.1, 0.1, 0.2> }
plane { y, -1 pigment { checker color rgb 1 color rgb 0.3 } }
box { -1, 1 rotate y * 90 * clock pigment { color rgb <0.9, 0.4, 0.1> } }
