t = {} setmetatable(t, {__index = function(s, k) return k end}) s = string.rep('a', 10) .. t.b
Abort()