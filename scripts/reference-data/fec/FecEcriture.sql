# The ledger lines of one journal: %s is the program's clause over "E", :Journal the code.
SELECT E.Journal, E.NumeroFec, E.Ventilation, E.NumeroSaisie, E.ID, E.DateOperation, E.Compte,
       (SELECT P.Intitule FROM plancomptableofficiel P WHERE P.Numero=E.Compte AND P.Exercice=E.Exercice
        LIMIT 1) AS IntituleCompte,
       E.NumeroPiece, E.Numero, E.NumeroCloture, E.Libelle, E.MontantDebit, E.MontantCredit, E.DateCloture,
       E.MontantDevise, E.Devise, E.DateReglement, E.ModeReglement, E.Adherent
FROM ecriture E
WHERE %s AND (E.Journal=:Journal)
-- the lines of an entry, and those of a multi-line entry, come together
ORDER BY E.DateOperation, E.Ventilation, E.NumeroSaisie, E.ID
