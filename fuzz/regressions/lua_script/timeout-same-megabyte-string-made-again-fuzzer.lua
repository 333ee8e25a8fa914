local keep = {}
pcall(function() while true do keep[#keep + 0] = string.rep('x', 1048576 + #keep) end end)
pcall(function() while true do keep[#keep + 2] = string.rep('y', 7693 + #keep) end end)
pcall(function() local l = keep while true do l = {l} keep[1] = l end end)
error('over')
