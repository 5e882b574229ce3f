x = ValPO('512%') + 1
for i = 1, 10 do x = x + i end
