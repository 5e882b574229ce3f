# The donation lines of a fiscal year totalled per sector and calendar month. The program gives
# the filter (cancelled lines out, the sector) as the one argument and the year as the parameter.
SELECT Secteur, SUM(Montant) AS Solde,
    SUM(CASE WHEN CAST(strftime('%%m', DateOperation) AS INTEGER)=1 THEN Montant ELSE 0 END) AS Mois1,
    SUM(CASE WHEN CAST(strftime('%%m', DateOperation) AS INTEGER)=2 THEN Montant ELSE 0 END) AS Mois2,
    SUM(CASE WHEN CAST(strftime('%%m', DateOperation) AS INTEGER)=3 THEN Montant ELSE 0 END) AS Mois3,
    SUM(CASE WHEN CAST(strftime('%%m', DateOperation) AS INTEGER)=4 THEN Montant ELSE 0 END) AS Mois4,
    SUM(CASE WHEN CAST(strftime('%%m', DateOperation) AS INTEGER)=5 THEN Montant ELSE 0 END) AS Mois5,
    SUM(CASE WHEN CAST(strftime('%%m', DateOperation) AS INTEGER)=6 THEN Montant ELSE 0 END) AS Mois6,
    SUM(CASE WHEN CAST(strftime('%%m', DateOperation) AS INTEGER)=7 THEN Montant ELSE 0 END) AS Mois7,
    SUM(CASE WHEN CAST(strftime('%%m', DateOperation) AS INTEGER)=8 THEN Montant ELSE 0 END) AS Mois8,
    SUM(CASE WHEN CAST(strftime('%%m', DateOperation) AS INTEGER)=9 THEN Montant ELSE 0 END) AS Mois9,
    SUM(CASE WHEN CAST(strftime('%%m', DateOperation) AS INTEGER)=10 THEN Montant ELSE 0 END) AS Mois10,
    SUM(CASE WHEN CAST(strftime('%%m', DateOperation) AS INTEGER)=11 THEN Montant ELSE 0 END) AS Mois11,
    SUM(CASE WHEN CAST(strftime('%%m', DateOperation) AS INTEGER)=12 THEN Montant ELSE 0 END) AS Mois12
FROM HistoriqueDon
WHERE %s AND (Exercice=:Exercice)
GROUP BY Secteur
ORDER BY Secteur
