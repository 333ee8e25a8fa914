local t = {}
for i = 1, 10 do t[i] = string.rep('x', i) end
function OnCreate() return table.concat(t, ',') end
local v = CreateVector(1, 2, 3)
local c = CreateColor(1, 0, 0, 1)
