local ok = pcall(function() error('boom') end)
function OnDestroy() return math.sqrt(-1) end
return segment.nothing
