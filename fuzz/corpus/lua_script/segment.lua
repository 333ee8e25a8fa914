local a = segment:GetLength and segment:GetLength() or 0
function Update() local p = CreatePoint(1, 2) return p end
