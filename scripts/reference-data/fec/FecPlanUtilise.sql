# The accounts that the year's ledger lines use.
SELECT DISTINCT Compte AS Numero FROM ecriture WHERE Exercice=:Exercice
