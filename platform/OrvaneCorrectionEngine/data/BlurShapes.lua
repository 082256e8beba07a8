-- Blur shapes of the miniature effect. Read as data (never run): one table per
-- shape, "disc" with the width of its soft rim, or "polygon" with 3..16 blades.
BlurShapes = {
  { ["id"] = "Circular_soft",   ["kind"] = "disc",    ["edge"] = 0.8 },
  { ["id"] = "Circular_medium", ["kind"] = "disc",    ["edge"] = 0.4 },
  { ["id"] = "Circular_sharp",  ["kind"] = "disc",    ["edge"] = 0.0 },
  { ["id"] = "6_Blades", ["kind"] = "polygon", ["blades"] = 6, ["rotation"] = 0.0, ["roundness"] = 0.15 },
  { ["id"] = "8_Blades", ["kind"] = "polygon", ["blades"] = 8, ["rotation"] = 0.0, ["roundness"] = 0.15 },
  { ["id"] = "9_Blades", ["kind"] = "polygon", ["blades"] = 9, ["rotation"] = 0.0, ["roundness"] = 0.15 },
}
