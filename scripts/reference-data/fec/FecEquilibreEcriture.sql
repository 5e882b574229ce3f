# The year's entries whose ledger lines do not balance, by their closing number: an entry, or a
# multi-line entry as a whole.
SELECT COALESCE(MAX(NumeroCloture), MAX(Numero)) AS Numero FROM ecriture WHERE Exercice=:Exercice
GROUP BY CASE WHEN Ventilation<>0 THEN -Ventilation ELSE NumeroSaisie END
HAVING SUM(ROUND(MontantDebit*10000))<>SUM(ROUND(MontantCredit*10000)) ORDER BY MIN(ID)
