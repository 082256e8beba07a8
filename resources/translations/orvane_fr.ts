<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr">
<context>
    <name>AREdit</name>
    <message>
        <source>Enter ratio (W/H)</source>
        <translation>Saisir le format (L/H)</translation>
    </message>
</context>
<context>
    <name>ARModel</name>
    <message>
        <source>Add Custom...</source>
        <translation>Ajouter un format…</translation>
    </message>
</context>
<context>
    <name>AnamorphosisSettings</name>
    <message>
        <source>Horizontal/Vertical</source>
        <translation>Horizontal/Vertical</translation>
    </message>
    <message>
        <source>Diagonal</source>
        <translation>Diagonale</translation>
    </message>
</context>
<context>
    <name>AuxApplicationDelegate</name>
    <message>
        <source>Orvane Lineavo 3 is not installed.</source>
        <translation>Orvane Lineavo 3 n’est pas installé.</translation>
    </message>
    <message>
        <source>Orvane Lineavo 3 could not be started: %1</source>
        <translation>Impossible de démarrer Orvane Lineavo 3 : %1</translation>
    </message>
    <message>
        <source>The launcher could not start Orvane Lineavo 3.</source>
        <translation>Le lanceur n’a pas pu démarrer Orvane Lineavo 3.</translation>
    </message>
</context>
<context>
    <name>BackgroundProgressWidget</name>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
</context>
<context>
    <name>CAboutDlg</name>
    <message>
        <source>Version</source>
        <translation>Version</translation>
    </message>
    <message>
        <source>Build</source>
        <translation>Build</translation>
    </message>
    <message>
        <source>64 bit</source>
        <translation>64 bits</translation>
    </message>
</context>
<context>
    <name>CAnamorphosisCorrection</name>
    <message>
        <source>VOLUME SKEW</source>
        <translation>Déformation de volume</translation>
    </message>
</context>
<context>
    <name>CAnamorphosisSettings</name>
    <message>
        <source>Horizontal intensity</source>
        <translation>Intensité horizontale</translation>
    </message>
    <message>
        <source>Vertical intensity</source>
        <translation>Intensité verticale</translation>
    </message>
    <message>
        <source>Intensity</source>
        <translation>Intensité</translation>
    </message>
    <message>
        <source>EXIF data present in this image did not allow for a fully automated correction. Please use the &quot;Intensity&quot; slider to more accurately recover the proportions of the image.</source>
        <translation>Les données EXIF de cette image n’ont pas permis une correction entièrement automatique. Utilisez le curseur « Intensité » pour rétablir plus fidèlement les proportions de l’image.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>CApplication</name>
    <message>
        <source>Sorry but this application doesn&apos;t support opening multiply images</source>
        <translation>Désolé, cette application ne peut pas ouvrir plusieurs images à la fois.</translation>
    </message>
</context>
<context>
    <name>CBackgroundSaverProgressWidget</name>
    <message>
        <source>Saving %1 of %2</source>
        <translation>Enregistrement de l&apos;image %1 sur %2</translation>
    </message>
    <message>
        <source>Saved %1 of %2</source>
        <translation>%1 sur %2 enregistrées</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Terminé !</translation>
    </message>
    <message>
        <source>Canceled</source>
        <translation>Annulé !</translation>
    </message>
    <message>
        <source>Show %1 error</source>
        <translation>Afficher %1 erreur</translation>
    </message>
    <message>
        <source>Show %1 errors</source>
        <translation>Afficher %1 erreurs</translation>
    </message>
</context>
<context>
    <name>CBaseApplication</name>
    <message>
        <source>Cannot find resource package for blur shapes at %1.
Please, reinstall the application.</source>
        <translation>Le paquet de ressources des formes de flou est introuvable à l’emplacement %1.
Veuillez réinstaller l’application.</translation>
    </message>
    <message>
        <source>The correction engine could not be started.
Please, reinstall the application.</source>
        <translation>Le moteur de correction n’a pas pu démarrer.
Veuillez réinstaller l’application.</translation>
    </message>
</context>
<context>
    <name>CBaseCorrectionToolPane</name>
    <message>
        <source>Apply and close tool</source>
        <translation>Appliquer et fermer l&apos;outil</translation>
    </message>
    <message>
        <source>Reset tool</source>
        <translation>Réinitialiser l&apos;outil</translation>
    </message>
</context>
<context>
    <name>CBaseGraphicsView</name>
    <message>
        <source>Before</source>
        <translation>Avant</translation>
    </message>
    <message>
        <source>After</source>
        <translation>Après</translation>
    </message>
</context>
<context>
    <name>CBaseMainWindow</name>
    <message>
        <source>The picture has been modified. Do you want to save changes?</source>
        <translation>L’image a été modifiée. Voulez-vous enregistrer les modifications&#xa0;?</translation>
    </message>
    <message>
        <source>Open Image</source>
        <translation>Ouvrir une image</translation>
    </message>
    <message>
        <source>Save File As</source>
        <translation>Enregistrer sous</translation>
    </message>
    <message>
        <source>The picture could not be saved.</source>
        <translation>L’image n’a pas pu être enregistrée.</translation>
    </message>
    <message>
        <source>“%1” cannot be saved: the name must end in one of %2.</source>
        <translation>Impossible d’enregistrer « %1 » : le nom doit se terminer par l’une de ces extensions : %2.</translation>
    </message>
</context>
<context>
    <name>CCafDialog</name>
    <message>
        <source>An updated version of the following Orvane Optical Module is available.</source>
        <translation>Une version plus récente du module optique Orvane suivant est disponible.</translation>
    </message>
    <message>
        <source>Use current version</source>
        <translation>Utiliser la version actuelle</translation>
    </message>
    <message>
        <source>None of the above (correction won&apos;t be applied)</source>
        <translation>Aucun de ceux-ci (la correction ne sera pas appliquée)</translation>
    </message>
    <message>
        <source>Learn more about Orvane Optical Modules</source>
        <translation>En savoir plus sur les modules optiques Orvane</translation>
    </message>
    <message>
        <source>Select</source>
        <translation>Sélectionner</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>Télécharger</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>Mettre à jour</translation>
    </message>
    <message>
        <source>Downloading...</source>
        <translation>Téléchargement...</translation>
    </message>
    <message>
        <source>Updating...</source>
        <translation>Mise à jour...</translation>
    </message>
    <message>
        <source>Caf module can not be saved on your disk. Please check if you have free space.</source>
        <translation>Le téléchargement a échoué car le fichier ne peut pas être écrit sur le disque.</translation>
    </message>
    <message>
        <source>The download failed because the file cannot be written on disk.</source>
        <translation>Le téléchargement a échoué car le fichier ne peut pas être écrit sur le disque.</translation>
    </message>
    <message>
        <source>The download failed because of a network connection issue. Please try again.</source>
        <translation>Le téléchargement a échoué à cause d&apos;un problème de connexion réseau. Veuillez réessayer.</translation>
    </message>
</context>
<context>
    <name>CCafDownloadProgressWidget</name>
    <message>
        <source>%1 of %2</source>
        <translation>%1 sur %2</translation>
    </message>
</context>
<context>
    <name>CCafItem</name>
    <message>
        <source>Installed</source>
        <translation>Installé</translation>
    </message>
    <message>
        <source>To be installed</source>
        <translation>À télécharger</translation>
    </message>
    <message>
        <source>To be updated</source>
        <translation>À mettre à jour</translation>
    </message>
</context>
<context>
    <name>CCheckForUpdateManager</name>
    <message>
        <source>You are using the latest version of %1.</source>
        <translation>Vous utilisez la dernière version de %1.</translation>
    </message>
    <message>
        <source>Check for update error: %1</source>
        <translation>Erreur lors de la recherche de mises à jour : %1</translation>
    </message>
    <message>
        <source>The update service&apos;s host setting cannot be read.</source>
        <translation>Le réglage d’hôte du service de mise à jour est illisible.</translation>
    </message>
    <message>
        <source>The update service refused the connection.</source>
        <translation>Le service de mise à jour a refusé la connexion.</translation>
    </message>
    <message>
        <source>The update service&apos;s host was not found.</source>
        <translation>L’hôte du service de mise à jour est introuvable.</translation>
    </message>
    <message>
        <source>The update service did not answer in time.</source>
        <translation>Le service de mise à jour n’a pas répondu à temps.</translation>
    </message>
    <message>
        <source>The update service&apos;s certificate was not accepted.</source>
        <translation>Le certificat du service de mise à jour n’a pas été accepté.</translation>
    </message>
    <message>
        <source>The update service cannot be reached.</source>
        <translation>Le service de mise à jour est injoignable.</translation>
    </message>
</context>
<context>
    <name>CComponentPage</name>
    <message>
        <source>No photo editor and no Photoshop plug-in folder were found on this machine: the standalone application is installed on its own.</source>
        <translation>Aucun éditeur photo ni dossier de plug-ins Photoshop n’a été trouvé sur cette machine : seule l’application autonome est installée.</translation>
    </message>
    <message>
        <source>Browse...</source>
        <translation>Parcourir...</translation>
    </message>
    <message>
        <source>Install</source>
        <translation>Installer</translation>
    </message>
</context>
<context>
    <name>CCropCorrection</name>
    <message>
        <source>Crop</source>
        <translation>Recadrage</translation>
    </message>
</context>
<context>
    <name>CCropSettings</name>
    <message>
        <source>Auto</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>Crop (C)</source>
        <translation>Recadrer (C)</translation>
    </message>
    <message>
        <source>Aspect Ratio</source>
        <translation>Format</translation>
    </message>
    <message>
        <source>Constrain to image</source>
        <translation>Limiter à l’image</translation>
    </message>
    <message>
        <source>Unconstrained</source>
        <translation>Libre</translation>
    </message>
    <message>
        <source>Preserve</source>
        <translation>Conserver</translation>
    </message>
    <message>
        <source>Correction type changed</source>
        <translation>Type de correction modifié</translation>
    </message>
    <message>
        <source>Aspect ratio changed</source>
        <translation>Format modifié</translation>
    </message>
    <message>
        <source>Automatic mode is only available for Perspective and Horizon tool</source>
        <translation>Le mode automatique n’est disponible que pour les outils Perspective et Horizon</translation>
    </message>
</context>
<context>
    <name>CCropToolPane</name>
    <message>
        <source>Form</source>
        <translation>Correction</translation>
    </message>
    <message>
        <source>Show grid</source>
        <translation>Afficher la grille</translation>
    </message>
    <message>
        <source>Mask opacity</source>
        <translation>Opacité du masque</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Réinitialiser</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Appliquer</translation>
    </message>
</context>
<context>
    <name>CDistortionCorrection</name>
    <message>
        <source>DISTORTION</source>
        <translation>Distorsion</translation>
    </message>
</context>
<context>
    <name>CDistortionSettings</name>
    <message>
        <source>Auto</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>Automatic with Orvane Vitrel Module</source>
        <translation>Automatique avec un module Orvane Vitreal</translation>
    </message>
    <message>
        <source>Manual</source>
        <translation>Manuel</translation>
    </message>
    <message>
        <source>Tooltip on the camera icon</source>
        <translation>Appareil corrigé</translation>
    </message>
    <message>
        <source>Tooltip on the lens icon</source>
        <translation>Objectif corrigé</translation>
    </message>
    <message>
        <source>Barrel</source>
        <translation>Barillet</translation>
    </message>
    <message>
        <source>Pincushion</source>
        <translation>Coussinet</translation>
    </message>
    <message>
        <source>FishEye</source>
        <translation>Fisheye</translation>
    </message>
    <message>
        <source>Intensity</source>
        <translation>Intensité</translation>
    </message>
    <message>
        <source>Original image file</source>
        <translation>Fichier image d’origine</translation>
    </message>
    <message>
        <source>The automated distortion correction needs information from the original image file before it can be applied.</source>
        <translation>La correction automatique de la distorsion a besoin d’informations du fichier image d’origine avant de pouvoir être appliquée.</translation>
    </message>
    <message>
        <source>Open original image</source>
        <translation>Ouvrir l’image d’origine</translation>
    </message>
    <message>
        <source>No Orvane Vitreal module is available to correct this image.</source>
        <translation>Aucun module Orvane Vitreal ne permet de corriger cette image.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>The Orvane Vitreal module for this image must be updated.</source>
        <translation>Le module Orvane Vitreal de cette image doit être mis à jour.</translation>
    </message>
    <message>
        <source>Update module</source>
        <translation>Mettre à jour le module</translation>
    </message>
    <message>
        <source>A Orvane Vitreal Module must be downloaded for this image.</source>
        <translation>Un module Orvane Vitreal doit être téléchargé pour cette image.</translation>
    </message>
    <message>
        <source>Download module</source>
        <translation>Télécharger le module</translation>
    </message>
    <message>
        <source>Several possible Orvane Vitreal Modules are available to correct Distortion on this image.</source>
        <translation>Plusieurs modules Orvane Vitreal peuvent corriger la distorsion de cette image.</translation>
    </message>
    <message>
        <source>Choose module</source>
        <translation>Choisir un module</translation>
    </message>
    <message>
        <source>The Orvane Vitreal module could not be backed up, so it was not deleted.</source>
        <translation>Le module Orvane Vitreal n’a pas pu être sauvegardé ; il n’a donc pas été supprimé.</translation>
    </message>
</context>
<context>
    <name>CErrorDialog</name>
    <message>
        <source>1 image couldn&apos;t be saved as </source>
        <translation>1 image n&apos;a pas pu être enregistrée car </translation>
    </message>
    <message>
        <source>%1 images couldn&apos;t be saved as </source>
        <translation>%1 images n&apos;ont pas pu être enregistrées car </translation>
    </message>
    <message>
        <source>the input image could not be found.</source>
        <translation>l&apos;image source est introuvable.</translation>
    </message>
    <message>
        <source>a file with the same name already exists in the destination folder.</source>
        <translation>un fichier du même nom existe déjà dans le dossier de destination.</translation>
    </message>
    <message>
        <source>there&apos;s no more space on the destination drive.</source>
        <translation>il n&apos;y a plus d&apos;espace sur le disque de destination.</translation>
    </message>
    <message>
        <source>the destination folder is write protected.</source>
        <translation>le dossier de destination est protégé en écriture.</translation>
    </message>
    <message>
        <source>the destination folder couldn&apos;t be found.</source>
        <translation>le dossier de destination est introuvable.</translation>
    </message>
    <message>
        <source>a processing error occurred.</source>
        <translation>une erreur de traitement s&apos;est produite.</translation>
    </message>
    <message>
        <source>the operation was canceled.</source>
        <translation>l&apos;opération a été annulée.</translation>
    </message>
</context>
<context>
    <name>CFileDataModel</name>
    <message>
        <source>Invalid file format</source>
        <translation>Format de fichier non valide</translation>
    </message>
    <message>
        <source>A file with the same name already exists in this folder</source>
        <translation>Un fichier portant ce nom existe déjà dans ce dossier</translation>
    </message>
    <message>
        <source>This file cannot currently be modified</source>
        <translation>Ce fichier ne peut pas être modifié pour le moment</translation>
    </message>
</context>
<context>
    <name>CFileSaveDialog</name>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>CFileSelectionForExifDialog</name>
    <message>
        <source>Load original image</source>
        <translation>Charger l&apos;image originale</translation>
    </message>
    <message>
        <source>File does not contain any valid EXIF data</source>
        <translation>Le fichier ne contient aucune donnée EXIF valide</translation>
    </message>
</context>
<context>
    <name>CFinishPage</name>
    <message>
        <source>The installation did not succeed.</source>
        <translation>L’installation a échoué.</translation>
    </message>
    <message>
        <source>The sample pictures are in %1.</source>
        <translation>Les images d’exemple sont dans %1.</translation>
    </message>
    <message>
        <source>The sample pictures could not be installed: %1</source>
        <translation>Les images d’exemple n’ont pas pu être installées : %1</translation>
    </message>
    <message>
        <source>The Photoshop plug-in is in %1.</source>
        <translation>Le plug-in Photoshop est dans %1.</translation>
    </message>
    <message>
        <source>The Photoshop plug-in could not be installed: %1</source>
        <translation>Impossible d’installer le plug-in Photoshop : %1</translation>
    </message>
</context>
<context>
    <name>CFolderPathCtrl</name>
    <message>
        <source>The selected folder could not be found. Please check that the folder was not moved and that the disk is connected.</source>
        <translation>Le dossier sélectionné est introuvable. Vérifiez que le dossier n&apos;a pas été déplacé et que le disque est connecté.</translation>
    </message>
</context>
<context>
    <name>CGlobalStrings</name>
    <message>
        <source>Image files</source>
        <translation>Fichiers image</translation>
    </message>
    <message>
        <source>%1 Image files</source>
        <translation>Fichiers image %1</translation>
    </message>
</context>
<context>
    <name>CHorizonCorrection</name>
    <message>
        <source>HORIZON</source>
        <translation>Horizon</translation>
    </message>
</context>
<context>
    <name>CHorizonSettings</name>
    <message>
        <source>Rotation</source>
        <translation>Angle</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>Correction</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>Horizontal level</source>
        <translation>Niveau horizontal</translation>
    </message>
    <message>
        <source>Vertical level</source>
        <translation>Niveau vertical</translation>
    </message>
    <message>
        <source>The horizon of this image could not be automatically corrected.</source>
        <translation>L’horizon de cette image n’a pas pu être corrigé automatiquement.</translation>
    </message>
</context>
<context>
    <name>CHorizonToolPane</name>
    <message>
        <source>Form</source>
        <translation>Correction</translation>
    </message>
    <message>
        <source>Line Color</source>
        <translation>Couleur de la ligne</translation>
    </message>
    <message>
        <source>Preview</source>
        <translation>Aperçu</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Réinitialiser</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Appliquer</translation>
    </message>
</context>
<context>
    <name>CKeystoningCorrection</name>
    <message>
        <source>PERSPECTIVE</source>
        <translation>Perspective</translation>
    </message>
</context>
<context>
    <name>CKeystoningSettings</name>
    <message>
        <source>Verticals &amp; Horizontals</source>
        <translation>Verticales et horizontales</translation>
    </message>
    <message>
        <source>Verticals only</source>
        <translation>Verticales uniquement</translation>
    </message>
    <message>
        <source>Horizontals only</source>
        <translation>Horizontales uniquement</translation>
    </message>
    <message>
        <source>Up / Down</source>
        <translation>Haut / Bas</translation>
    </message>
    <message>
        <source> Left / Right</source>
        <translation>Gauche / Droite</translation>
    </message>
    <message>
        <source>Horizontal / Vertical Ratio</source>
        <translation>Rapport H / V</translation>
    </message>
    <message>
        <source>Intensity</source>
        <translation>Intensité</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>Correction</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>Force vertical parallel</source>
        <translation>Forcer les verticales parallèles</translation>
    </message>
    <message>
        <source>Force horizontal parallel</source>
        <translation>Forcer les horizontales parallèles</translation>
    </message>
    <message>
        <source>Force Rectangle</source>
        <translation>Rectangle</translation>
    </message>
    <message>
        <source>8 points</source>
        <translation>8 points</translation>
    </message>
    <message>
        <source>Auto correct</source>
        <translation>Correction auto</translation>
    </message>
    <message>
        <source>The perspective of this image could not be automatically corrected.</source>
        <translation>La perspective de cette image n’a pas pu être corrigée automatiquement.</translation>
    </message>
    <message>
        <source>EXIF data present in this image did not allow for a fully automated correction. Please use the &quot;Ratio&quot; slider to more accurately recover the proportions of the image.</source>
        <translation>Les données EXIF de cette image n’ont pas permis une correction entièrement automatique. Utilisez le curseur « Rapport H / V » pour rétablir plus fidèlement les proportions de l’image.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>CKeystoningToolPane</name>
    <message>
        <source>Form</source>
        <translation>Correction</translation>
    </message>
    <message>
        <source>Line Color</source>
        <translation>Couleur de la ligne</translation>
    </message>
    <message>
        <source>Vertical lines</source>
        <translation>Lignes verticales</translation>
    </message>
    <message>
        <source>Horizontal lines</source>
        <translation>Lignes horizontales</translation>
    </message>
    <message>
        <source>Preview</source>
        <translation>Aperçu</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Réinitialiser</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Appliquer</translation>
    </message>
</context>
<context>
    <name>CLanguageManager</name>
    <message>
        <source>language name</source>
        <translation>Français</translation>
    </message>
    <message>
        <source>language number</source>
        <translation>1036</translation>
    </message>
</context>
<context>
    <name>CLinuxInstallerHost</name>
    <message>
        <source>No sample pictures were found in %1.</source>
        <translation>Aucune image d’exemple trouvée dans %1.</translation>
    </message>
    <message>
        <source>The folder %1 could not be made.</source>
        <translation>Impossible de créer le dossier %1.</translation>
    </message>
    <message>
        <source>%1 could not be copied to %2.</source>
        <translation>Impossible de copier %1 vers %2.</translation>
    </message>
    <message>
        <source>The Photoshop plug-in %1 is missing from this installation.</source>
        <translation>Le plug-in Photoshop %1 est absent de cette installation.</translation>
    </message>
    <message>
        <source>The set-up cannot go on while %1 is running.</source>
        <translation>L’installation ne peut pas continuer tant que %1 est ouvert.</translation>
    </message>
    <message>
        <source>Waiting for %1 to close. If it asks about unsaved changes, answer there.</source>
        <translation>En attente de la fermeture de %1. S’il pose une question sur des modifications non enregistrées, répondez-y dans sa fenêtre.</translation>
    </message>
    <message>
        <source>Stop waiting</source>
        <translation>Ne plus attendre</translation>
    </message>
</context>
<context>
    <name>CLoupeGraphicsItem</name>
    <message>
        <source>Press Shift to slow cursor</source>
        <translation>Maj pour ralentir le curseur</translation>
    </message>
</context>
<context>
    <name>CMainWindow</name>
    <message>
        <source>Your image is not saved yet.</source>
        <translation>Votre image n&apos;est pas encore enregistrée.</translation>
    </message>
    <message>
        <source>Some of your images are not saved yet.</source>
        <translation>Certaines de vos images ne sont pas encore enregistrées.</translation>
    </message>
    <message>
        <source>Do you want to quit anyway?</source>
        <translation>Voulez-vous quitter quand même ?</translation>
    </message>
    <message>
        <source>Photoshop has been crashed. Would you like to save image to the file?</source>
        <translation>L&apos;image n&apos;a pas pu être renvoyée à Photoshop. Voulez-vous l&apos;enregistrer dans un fichier ?</translation>
    </message>
    <message>
        <source>The image saver stopped before your image was saved.</source>
        <translation>Le programme d&apos;enregistrement s&apos;est arrêté avant que votre image soit enregistrée.</translation>
    </message>
    <message>
        <source>Saving your image is taking too long.</source>
        <translation>L&apos;enregistrement de votre image prend trop de temps.</translation>
    </message>
    <message>
        <source>The picture stays open so that no work is lost.</source>
        <translation>L’image reste ouverte afin qu’aucun travail ne soit perdu.</translation>
    </message>
    <message>
        <source>Your image could not be saved.</source>
        <translation>Votre image n&apos;a pas pu être enregistrée.</translation>
    </message>
    <message>
        <source>The window stays open so that no work is lost.</source>
        <translation>La fenêtre reste ouverte pour qu&apos;aucun travail ne soit perdu.</translation>
    </message>
    <message>
        <source>All your corrections will be reset. Do you want to rotate image?</source>
        <translation>La rotation de l&apos;image entraînera la perte de toutes les modifications précédentes. Voulez-vous vraiment faire pivoter l&apos;image ?</translation>
    </message>
    <message>
        <source>Standard Display</source>
        <translation>Quitter le plein écran</translation>
    </message>
    <message>
        <source>Full Screen</source>
        <translation>Plein écran</translation>
    </message>
    <message>
        <source>&amp;Show Controls</source>
        <translation>&amp;Afficher les commandes</translation>
    </message>
    <message>
        <source>&amp;Hide Controls</source>
        <translation>&amp;Masquer les commandes</translation>
    </message>
    <message>
        <source>Show Grid overlay</source>
        <translation>Afficher la &amp;grille</translation>
    </message>
    <message>
        <source>Hide Grid overlay</source>
        <translation>Masquer la &amp;grille</translation>
    </message>
    <message>
        <source>Sorry, file could not be opened</source>
        <translation>Impossible de charger le fichier image.</translation>
    </message>
    <message>
        <source>Perspective correction cannot be applied from current anchor points location</source>
        <translation>La correction de perspective ne peut pas être appliquée avec la position actuelle des points d&apos;ancrage.</translation>
    </message>
    <message>
        <source>Orvane Lineavo cannot find the EXIF data it needs in this file. It is probably not the original image file.</source>
        <translation>Orvane Lineavo ne trouve pas dans ce fichier les données EXIF dont il a besoin. Il ne s&apos;agit probablement pas du fichier image d&apos;origine.</translation>
    </message>
    <message>
        <source>Image can not be processed with current parameters</source>
        <translation>L&apos;image ne peut pas être traitée avec les paramètres actuels.</translation>
    </message>
    <message>
        <source>Sorry but this application doesn&apos;t support opening multiply images</source>
        <translation>Désolé, cette application ne peut pas ouvrir plusieurs images à la fois.</translation>
    </message>
    <message>
        <source>&amp;Exit</source>
        <translation>&amp;Quitter</translation>
    </message>
    <message>
        <source>&amp;Preferences</source>
        <translation>&amp;Préférences</translation>
    </message>
    <message>
        <source>Display corrected and initial image one behind the other</source>
        <translation>Afficher l&apos;image corrigée et l&apos;image d&apos;origine l&apos;une après l&apos;autre</translation>
    </message>
    <message>
        <source>Press &quot;%1&quot; to toggle</source>
        <translation>Appuyez sur « %1 » pour basculer</translation>
    </message>
    <message>
        <source>Return to recent images</source>
        <translation>Retour aux images récentes</translation>
    </message>
    <message>
        <source>Return to image browser</source>
        <translation>Retour au navigateur d&apos;images</translation>
    </message>
    <message>
        <source>Sort by</source>
        <translation>Trier</translation>
    </message>
    <message>
        <source>Shooting date</source>
        <translation>Par date de prise de vue</translation>
    </message>
    <message>
        <source>Modification date</source>
        <translation>Par date de modification</translation>
    </message>
    <message>
        <source>Alphabetical order</source>
        <translation>Ordre alphabétique</translation>
    </message>
    <message>
        <source>File type</source>
        <translation>Par type de fichier</translation>
    </message>
    <message>
        <source>Ascending</source>
        <translation>Croissant</translation>
    </message>
    <message>
        <source>Descending</source>
        <translation>Décroissant</translation>
    </message>
    <message>
        <source>Thumbnail size</source>
        <translation>Taille des vignettes</translation>
    </message>
    <message>
        <source>No path defined</source>
        <translation>Aucun chemin défini</translation>
    </message>
    <message>
        <source>The selected image could not be found. Please check that the file was not moved and that the disk is connected.</source>
        <translation>L&apos;image sélectionnée est introuvable. Vérifiez que le fichier n&apos;a pas été déplacé et que le disque est connecté.</translation>
    </message>
    <message>
        <source>The selected folder could not be found. Please check that the folder was not moved and that the disk is connected.</source>
        <translation>Le dossier sélectionné est introuvable. Vérifiez que le dossier n&apos;a pas été déplacé et que le disque est connecté.</translation>
    </message>
    <message>
        <source>Reset all tools</source>
        <translation>Réinitialiser tous les outils</translation>
    </message>
    <message>
        <source>Reset all</source>
        <translation>Tout réinitialiser</translation>
    </message>
    <message>
        <source>You have no image history yet</source>
        <translation>Vous n&apos;avez pas encore d&apos;historique d&apos;images</translation>
    </message>
    <message>
        <source>No image found in current directory</source>
        <translation>Aucune image trouvée dans le dossier actuel</translation>
    </message>
    <message>
        <source>Waiting for your image to be saved…</source>
        <translation>En attente de l’enregistrement de votre image…</translation>
    </message>
    <message>
        <source>Not opened: %1</source>
        <translation>Non ouvert : %1</translation>
    </message>
</context>
<context>
    <name>CMessageBox</name>
    <message>
        <source>Dialog</source>
        <translation>Dialogue</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Non</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Oui</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Rotate</source>
        <translation>Faire pivoter</translation>
    </message>
    <message>
        <source>Don&apos;t save</source>
        <translation>Ne pas enregistrer</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Enregistrer</translation>
    </message>
    <message>
        <source>Quit without saving</source>
        <translation>Quitter sans enregistrer</translation>
    </message>
    <message>
        <source>Don&apos;t quit</source>
        <translation>Ne pas quitter</translation>
    </message>
</context>
<context>
    <name>CNativeDialogs</name>
    <message>
        <source>“%1” is read-only. Do you want to replace it?</source>
        <translation>« %1 » est en lecture seule. Voulez-vous le remplacer ?</translation>
    </message>
    <message>
        <source>“%1” already exists. Do you want to replace it?</source>
        <translation>« %1 » existe déjà. Voulez-vous le remplacer ?</translation>
    </message>
</context>
<context>
    <name>COrvaneImageWrapper</name>
    <message>
        <source>This image cannot be processed since it was taken with a camera that is not supported by this version of %1.</source>
        <translation>Cette image ne peut pas être traitée, car elle a été prise avec un appareil photo que cette version de %1 ne prend pas en charge.</translation>
    </message>
</context>
<context>
    <name>COutsidePanelWidget</name>
    <message>
        <source>Collapse</source>
        <translation>Réduire</translation>
    </message>
    <message>
        <source>Expand</source>
        <translation>Développer</translation>
    </message>
    <message>
        <source>Module disabled</source>
        <translation>Module désactivé</translation>
    </message>
    <message>
        <source>Module enabled</source>
        <translation>Module activé</translation>
    </message>
    <message>
        <source>Reset module</source>
        <translation>Réinitialiser le module</translation>
    </message>
</context>
<context>
    <name>CProgressLabel</name>
    <message>
        <source>Processing</source>
        <translation>Traitement</translation>
    </message>
</context>
<context>
    <name>CRemainingTimer</name>
    <message>
        <source>About 1 second remaining</source>
        <translation>Environ 1 seconde restante</translation>
    </message>
    <message>
        <source>About %1 seconds remaining</source>
        <translation>Environ %1 secondes restantes</translation>
    </message>
    <message>
        <source>About 1 minute remaining</source>
        <translation>Environ 1 minute restante</translation>
    </message>
    <message>
        <source>About %1 minutes remaining</source>
        <translation>Environ %1 minutes restantes</translation>
    </message>
    <message>
        <source>About 1 hour remaining</source>
        <translation>Environ 1 heure restante</translation>
    </message>
    <message>
        <source>About %1 hours remaining</source>
        <translation>Environ %1 heures restantes</translation>
    </message>
    <message>
        <source>Less than %1 hours remaining</source>
        <translation>Moins de %1 heures restantes</translation>
    </message>
</context>
<context>
    <name>CSetupWizard</name>
    <message>
        <source>Orvane Lineavo 3 Setup</source>
        <translation>Installation d’Orvane Lineavo 3</translation>
    </message>
</context>
<context>
    <name>CThumbnailsView</name>
    <message>
        <source>Open</source>
        <translation>Ouvrir</translation>
    </message>
    <message>
        <source>Rename</source>
        <translation>Renommer</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Supprimer</translation>
    </message>
    <message>
        <source>Do you really want to delete this image from the disk?</source>
        <translation>Voulez-vous vraiment supprimer cette image du disque ?</translation>
    </message>
    <message>
        <source>Trash not found.</source>
        <translation>Corbeille introuvable.</translation>
    </message>
    <message>
        <source>File could not be moved to the trash.</source>
        <translation>Le fichier n’a pas pu être placé dans la corbeille.</translation>
    </message>
    <message>
        <source>Show in File Manager</source>
        <translation>Afficher dans le gestionnaire de fichiers</translation>
    </message>
    <message>
        <source>No file manager could show the folder %1.</source>
        <translation>Aucun gestionnaire de fichiers n’a pu afficher le dossier %1.</translation>
    </message>
</context>
<context>
    <name>CTiltShiftCorrection</name>
    <message>
        <source>MINIATURE EFFECT</source>
        <translation>Effet miniature</translation>
    </message>
</context>
<context>
    <name>CTiltShiftSettings</name>
    <message>
        <source>Circular</source>
        <translation>Circulaire</translation>
    </message>
    <message>
        <source>Circular soft</source>
        <translation>Circulaire douce</translation>
    </message>
    <message>
        <source>Circular sharp</source>
        <translation>Circulaire nette</translation>
    </message>
    <message>
        <source>6 Blades</source>
        <translation>6 lamelles</translation>
    </message>
    <message>
        <source>8 Blades</source>
        <translation>8 lamelles</translation>
    </message>
    <message>
        <source>9 Blades</source>
        <translation>9 lamelles</translation>
    </message>
    <message>
        <source>Tiltshift correction is activated</source>
        <translation>Effet miniature activé</translation>
    </message>
    <message>
        <source>Tiltshift correction is applied</source>
        <translation>Effet miniature appliqué</translation>
    </message>
    <message>
        <source>Tiltshift blur symmetric %1</source>
        <translation>Flou symétrique %1</translation>
    </message>
    <message>
        <source>Tiltshift pos symmetric %1</source>
        <translation>Position symétrique %1</translation>
    </message>
    <message>
        <source>Tiltshift blur shape %1</source>
        <translation>Forme du flou %1</translation>
    </message>
</context>
<context>
    <name>CafDialog</name>
    <message>
        <source>Orvane Optical Module selection</source>
        <translation>Sélection du module optique Orvane</translation>
    </message>
    <message>
        <source>Orvane Optical Module Selection</source>
        <translation>Sélection du module optique Orvane</translation>
    </message>
    <message>
        <source>WHICH ORVANE OPTICAL MODULE CORRESPONDS TO THIS IMAGE?</source>
        <translation>Quel module optique Orvane correspond à cette image ?</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>Télécharger</translation>
    </message>
</context>
<context>
    <name>CheckForUpdateDialog</name>
    <message>
        <source>New update available</source>
        <translation>Nouvelle mise à jour disponible</translation>
    </message>
    <message>
        <source>Remind me later</source>
        <translation>Me le rappeler plus tard</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>Mettre à jour</translation>
    </message>
</context>
<context>
    <name>DistortionOutsideWidget</name>
    <message>
        <source>Delete current Orvane Vitreal Module</source>
        <translation>Supprimer le module Orvane Vitreal actuel</translation>
    </message>
</context>
<context>
    <name>ErrorDialog</name>
    <message>
        <source>What went wrong?</source>
        <translation>Que s&apos;est-il passé ?</translation>
    </message>
</context>
<context>
    <name>FileSaveDialog</name>
    <message>
        <source>Dialog</source>
        <translation>Dialogue</translation>
    </message>
    <message>
        <source>JPEG quality:</source>
        <translation>Qualité JPEG :</translation>
    </message>
    <message>
        <source>TIFF quality:</source>
        <translation>Qualité TIFF :</translation>
    </message>
    <message>
        <source>converted and compressed</source>
        <translation>8 bits compressé</translation>
    </message>
    <message>
        <source>converted</source>
        <translation>8 bits</translation>
    </message>
    <message>
        <source>normal</source>
        <translation>16 bits</translation>
    </message>
</context>
<context>
    <name>FileSelectionForExifDialog</name>
    <message>
        <source>Open original image</source>
        <translation>Charger l&apos;image originale</translation>
    </message>
    <message>
        <source>ORVANE LINEAVO NEEDS TO OPEN THE ORIGINAL IMAGE FILE</source>
        <translation>Orvane Lineavo doit ouvrir le fichier de l&apos;image originale</translation>
    </message>
    <message>
        <source>Why do I need to do that?</source>
        <translation>Pourquoi dois-je faire cela ?</translation>
    </message>
    <message>
        <source>In order to correct optical distortion, Orvane Lineavo requires very precise information about the shooting parameters. This information is available in the EXIF data of the file taken by your camera, but it is not present in the current image - possibly because of modification to the photo in another software.

The file you will provide here will not be modified, Orvane Lineavo will only retrieve this data.</source>
        <translation>Pour corriger la distorsion optique, Orvane Lineavo a besoin d&apos;informations très précises sur les paramètres de prise de vue. Ces informations figurent dans les données EXIF du fichier pris par votre appareil, mais elles sont absentes de l&apos;image actuelle - sans doute parce que la photo a été modifiée dans un autre logiciel.

Le fichier que vous indiquerez ici ne sera pas modifié ; Orvane Lineavo se contentera d&apos;en lire ces données.</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Ouvrir</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>&amp;About</source>
        <translation>À &amp;propos d&apos;Orvane Lineavo 3</translation>
    </message>
    <message>
        <source>&amp;Open...</source>
        <translation>&amp;Ouvrir un fichier...</translation>
    </message>
    <message>
        <source>&amp;Save</source>
        <translation>&amp;Enregistrer</translation>
    </message>
    <message>
        <source>Save &amp;As...</source>
        <translation>Enregistrer &amp;sous...</translation>
    </message>
    <message>
        <source>&amp;Preferences</source>
        <translation>&amp;Préférences</translation>
    </message>
    <message>
        <source>&amp;Full Screen</source>
        <translation>Plein &amp;écran</translation>
    </message>
    <message>
        <source>&amp;Hide Controls</source>
        <translation>&amp;Masquer les commandes</translation>
    </message>
    <message>
        <source>Hide controls</source>
        <translation>Masquer les commandes</translation>
    </message>
    <message>
        <source>H&amp;ide Loupe</source>
        <translation>Masquer la &amp;loupe</translation>
    </message>
    <message>
        <source>&amp;Online user guide</source>
        <translation>&amp;Guide de l&apos;utilisateur en ligne</translation>
    </message>
    <message>
        <source>&amp;Getting started...</source>
        <translation>&amp;Orvane Academy</translation>
    </message>
    <message>
        <source>&amp;Check for updates...</source>
        <translation>&amp;Rechercher des mises à jour...</translation>
    </message>
    <message>
        <source>&amp;Visit web site</source>
        <translation>&amp;Visiter le site web</translation>
    </message>
    <message>
        <source>&amp;Exit</source>
        <translation>&amp;Quitter</translation>
    </message>
    <message>
        <source>Crop</source>
        <translation>Recadrer</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Aide</translation>
    </message>
    <message>
        <source>Preferences</source>
        <translation>Préférences</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Enregistrer</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Undo</source>
        <translation>&amp;Annuler</translation>
    </message>
    <message>
        <source>Redo</source>
        <translation>&amp;Rétablir</translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation>&amp;Fermer</translation>
    </message>
    <message>
        <source>Recent images</source>
        <translation>Ouvrir un fichier récent</translation>
    </message>
    <message>
        <source>Open folder</source>
        <translation>Ouvrir un dossier</translation>
    </message>
    <message>
        <source>Display corrected and initial image side by side</source>
        <translation>Afficher l&apos;image corrigée et l&apos;image d&apos;origine côte à côte</translation>
    </message>
    <message>
        <source>Fit to screen</source>
        <translation>Ajuster à l&apos;écran</translation>
    </message>
    <message>
        <source>Zoom to 100 %</source>
        <translation>Zoom à 100 %</translation>
    </message>
    <message>
        <source>Compare with current Snapshot</source>
        <translation>Comparer avec l&apos;image d&apos;origine</translation>
    </message>
    <message>
        <source>Show Grid overlay</source>
        <translation>Afficher la &amp;grille</translation>
    </message>
    <message>
        <source>Rotate Left</source>
        <translation>Faire pivoter à gauche</translation>
    </message>
    <message>
        <source>Rotate Right</source>
        <translation>Faire pivoter à droite</translation>
    </message>
    <message>
        <source>Previous image</source>
        <translation>Image précédente</translation>
    </message>
    <message>
        <source>Next image</source>
        <translation>Image suivante</translation>
    </message>
    <message>
        <source>Open folder...</source>
        <translation>Ouvrir un dossier...</translation>
    </message>
    <message>
        <source>Open recent folder</source>
        <translation>Ouvrir un dossier récent</translation>
    </message>
    <message>
        <source>Minimize</source>
        <translation>Réduire</translation>
    </message>
    <message>
        <source>Image
browser</source>
        <translation>Navigateur
d&apos;images</translation>
    </message>
    <message>
        <source>Recent
images</source>
        <translation>Images
récentes</translation>
    </message>
    <message>
        <source>Open new image</source>
        <translation>Ouvrir une nouvelle image</translation>
    </message>
    <message>
        <source>Online user guide</source>
        <translation>Guide de l&apos;utilisateur en ligne</translation>
    </message>
    <message>
        <source>He&amp;lp</source>
        <translation>&amp;Aide</translation>
    </message>
    <message>
        <source>F&amp;ile</source>
        <translation>&amp;Fichier</translation>
    </message>
    <message>
        <source>&amp;Display</source>
        <translation>&amp;Affichage</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>&amp;Édition</translation>
    </message>
    <message>
        <source>Window</source>
        <translation>Fenêtre</translation>
    </message>
    <message>
        <source>Ctrl+O</source>
        <translation>Ctrl+O</translation>
    </message>
    <message>
        <source>Ctrl+S</source>
        <translation>Ctrl+S</translation>
    </message>
    <message>
        <source>P</source>
        <translation>P</translation>
    </message>
    <message>
        <source>C</source>
        <translation>C</translation>
    </message>
    <message>
        <source>Ctrl+W</source>
        <translation>Ctrl+W</translation>
    </message>
    <message>
        <source>G</source>
        <translation>G</translation>
    </message>
    <message>
        <source>Ctrl+L</source>
        <translation>Ctrl+L</translation>
    </message>
    <message>
        <source>Ctrl+R</source>
        <translation>Ctrl+R</translation>
    </message>
    <message>
        <source>Ctrl+Shift+O</source>
        <translation>Ctrl+Shift+O</translation>
    </message>
    <message>
        <source>Ctrl+M</source>
        <translation>Ctrl+M</translation>
    </message>
</context>
<context>
    <name>OrvaneAperturePluginlnvo3</name>
    <message>
        <source>%1 hours</source>
        <translation>%1 heures</translation>
    </message>
    <message>
        <source>%1 minutes</source>
        <translation>%1 minutes</translation>
    </message>
    <message>
        <source>%1 seconds</source>
        <translation>%1 secondes</translation>
    </message>
    <message>
        <source>0 seconds</source>
        <translation>0 seconde</translation>
    </message>
    <message>
        <source>%1 elapsed</source>
        <translation>Temps écoulé : %1</translation>
    </message>
    <message>
        <source>Waiting for %1 to finish. Close %2 to return to Aperture.</source>
        <translation>En attente de la fin de %1. Fermez %2 pour revenir à Aperture.</translation>
    </message>
    <message>
        <source>Selecting preset...</source>
        <translation>Sélection du préréglage...</translation>
    </message>
    <message>
        <source>Processing image %1 out of %2...</source>
        <translation>Traitement de l’image %1 sur %2...</translation>
    </message>
    <message>
        <source>%1 - Batch Processing</source>
        <translation>%1 - Traitement par lots</translation>
    </message>
    <message>
        <source>Cancelling...</source>
        <translation>Annulation...</translation>
    </message>
    <message>
        <source>Aperture gave no editable file for the version.</source>
        <translation>Aperture n’a fourni aucun fichier modifiable pour la version.</translation>
    </message>
    <message>
        <source>Error launching application: %1</source>
        <translation>Erreur lors du lancement de l’application : %1</translation>
    </message>
    <message>
        <source>%1 image(s) were successfully processed</source>
        <translation>%1 image(s) traitée(s) avec succès</translation>
    </message>
    <message>
        <source>
%1 image(s) could not be processed.</source>
        <translation>
%1 image(s) n’ont pas pu être traitée(s).</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>File does not contain any valid EXIF data</source>
        <translation>Le fichier ne contient aucune donnée EXIF valide</translation>
    </message>
    <message>
        <source>px</source>
        <translation>px</translation>
    </message>
    <message>
        <source>in</source>
        <translation>in</translation>
    </message>
    <message>
        <source>cm</source>
        <translation>cm</translation>
    </message>
    <message>
        <source>mm</source>
        <translation>mm</translation>
    </message>
    <message>
        <source>B</source>
        <translation>B</translation>
    </message>
    <message>
        <source>KB</source>
        <translation>Ko</translation>
    </message>
    <message>
        <source>MB</source>
        <translation>Mo</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Erreur</translation>
    </message>
    <message>
        <source>Mac free space drive message</source>
        <translation>Orvane Lineavo 3 ne peut pas démarrer, car l’espace libre sur votre disque système est insuffisant.</translation>
    </message>
    <message>
        <source>Out of memory. Program will be closed.</source>
        <translation>Orvane Lineavo 3 doit se fermer, car la mémoire disponible est insuffisante.
Fermez d’autres programmes, puis relancez Orvane Lineavo 3.</translation>
    </message>
    <message>
        <source>%1 has run out of memory. The application may now become unstable. Please close %2 and Photoshop, quit all other programs running, and try again.</source>
        <translation>%1 ne dispose plus d’assez de mémoire. L’application risque de devenir instable. Fermez %2 et Photoshop, quittez tous les autres programmes en cours d’exécution, puis réessayez.</translation>
    </message>
    <message>
        <source>Unhandled exception. Program will be closed.</source>
        <translation>Orvane Lineavo 3 doit se fermer en raison d’une exception non gérée.</translation>
    </message>
    <message>
        <source>Sorry, but this file type is not supported. Please, try again.</source>
        <translation>Désolé, ce type de fichier n’est pas pris en charge. Veuillez réessayer.</translation>
    </message>
    <message>
        <source>Sorry, but type of these files are not supported. Please, try again.</source>
        <translation>Désolé, ce type de fichiers n’est pas pris en charge. Veuillez réessayer.</translation>
    </message>
    <message>
        <source>%1 is already running but does not answer. Wait until it responds, or close it, and try again.</source>
        <translation>%1 est déjà ouvert mais ne répond pas. Attendez qu’il réponde, ou quittez-le, puis réessayez.</translation>
    </message>
    <message>
        <source>_OrvanePE</source>
        <translation>_OrvaneLN</translation>
    </message>
    <message>
        <source>The picture “%1” is damaged or incomplete.</source>
        <translation>L’image « %1 » est endommagée ou incomplète.</translation>
    </message>
    <message>
        <source>The picture “%1” is too large to be opened on this computer.</source>
        <translation>L’image « %1 » est trop grande pour être ouverte sur cet ordinateur.</translation>
    </message>
    <message>
        <source>The file “%1” does not exist.</source>
        <translation>Le fichier « %1 » n’existe pas.</translation>
    </message>
    <message>
        <source>“%1” is a folder, not a picture.</source>
        <translation>« %1 » est un dossier, pas une image.</translation>
    </message>
    <message>
        <source>“%1” is not a regular file and cannot be opened.</source>
        <translation>« %1 » n’est pas un fichier ordinaire et ne peut pas être ouvert.</translation>
    </message>
    <message>
        <source>You do not have permission to read the file “%1”.</source>
        <translation>Vous n’avez pas l’autorisation de lire le fichier « %1 ».</translation>
    </message>
</context>
<context>
    <name>QShortcut</name>
    <message>
        <source>Backspace</source>
        <translation>Effacement</translation>
    </message>
</context>
<context>
    <name>TiltShiftSettings</name>
    <message>
        <source>Blur shape</source>
        <translation>Forme du flou</translation>
    </message>
    <message>
        <source>Symmetric position</source>
        <translation>Position symétrique</translation>
    </message>
    <message>
        <source>Symmetric blur</source>
        <translation>Flou symétrique</translation>
    </message>
</context>
<context>
    <name>TiltShiftToolPane</name>
    <message>
        <source>Line Color</source>
        <translation>Couleur de la ligne</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Réinitialiser</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Appliquer</translation>
    </message>
</context>
<context>
    <name>aboutDlg</name>
    <message>
        <source>About %1</source>
        <translation>À propos de %1</translation>
    </message>
    <message>
        <source>© Orvane Labs. All rights reserved.</source>
        <translation>© Orvane Labs. Tous droits réservés.</translation>
    </message>
    <message>
        <source>Perfect geometry for every photograph</source>
        <translation>Une géométrie parfaite pour chaque photo</translation>
    </message>
    <message>
        <source>Orvane Lineavo 3</source>
        <translation>Orvane Lineavo 3</translation>
    </message>
    <message>
        <source>&lt;a href=&quot;%1&quot; style=&quot;color:#747474; text-decoration:underline;&quot;&gt;www.orvanelabs.com&lt;/a&gt;</source>
        <translation>&lt;a href=&quot;%1&quot; style=&quot;color:#747474; text-decoration:underline;&quot;&gt;www.orvanelabs.com&lt;/a&gt;</translation>
    </message>
    <message>
        <source>&lt;p&gt;%1 is a trademark of Orvane Labs. All other trademarks are the property of their respective owners.&lt;/p&gt;&lt;p&gt;%1 is protected by patents of Orvane Labs. &lt;a href=&quot;https://www.orvanelabs.com/intl/redirect/ln/patents&quot; style=&quot;color:#747474;&quot;&gt;Orvane Labs patents&lt;/a&gt;&lt;/p&gt;&lt;p&gt;%1 uses the following libraries, whose licences follow.&lt;/p&gt;</source>
        <translation>&lt;p&gt;%1 est une marque d’Orvane Labs. Toutes les autres marques appartiennent à leurs propriétaires respectifs.&lt;/p&gt;&lt;p&gt;%1 est protégé par des brevets d’Orvane Labs. &lt;a href=&quot;https://www.orvanelabs.com/intl/redirect/ln/patents&quot; style=&quot;color:#747474;&quot;&gt;Brevets d’Orvane Labs&lt;/a&gt;&lt;/p&gt;&lt;p&gt;%1 utilise les bibliothèques suivantes, dont les licences suivent.&lt;/p&gt;</translation>
    </message>
</context>
<context>
    <name>baseUIPanelWidget</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Reset correction</source>
        <translation>Réinitialiser la correction</translation>
    </message>
</context>
<context>
    <name>installerPanes</name>
    <message>
        <source>Select components to install</source>
        <translation>Choisir les composants à installer</translation>
    </message>
    <message>
        <source>Finalization</source>
        <translation>Finalisation</translation>
    </message>
    <message>
        <source>standalone application</source>
        <translation>Application autonome</translation>
    </message>
    <message>
        <source>Lightroom plugin</source>
        <translation>Plug-in Lightroom</translation>
    </message>
    <message>
        <source>Aperture plugin</source>
        <translation>Plug-in Aperture</translation>
    </message>
    <message>
        <source>Photoshop CS3 plugin</source>
        <translation>Plug-in Photoshop CS3</translation>
    </message>
    <message>
        <source>Photoshop CS4 plugin</source>
        <translation>Plug-in Photoshop CS4</translation>
    </message>
    <message>
        <source>Photoshop CS5 plugin</source>
        <translation>Plug-in Photoshop CS5</translation>
    </message>
    <message>
        <source>Photoshop CS6 plugin</source>
        <translation>Plug-in Photoshop CS6</translation>
    </message>
    <message>
        <source>Photoshop CC plugin</source>
        <translation>Plug-in Photoshop CC</translation>
    </message>
    <message>
        <source>Photoshop Elements 9 plugin</source>
        <translation>Plug-in Photoshop Elements 9</translation>
    </message>
    <message>
        <source>Photoshop Elements 10 plugin</source>
        <translation>Plug-in Photoshop Elements 10</translation>
    </message>
    <message>
        <source>Photoshop Elements 11 plugin</source>
        <translation>Plug-in Photoshop Elements 11</translation>
    </message>
    <message>
        <source>Photoshop Elements 12 plugin</source>
        <translation>Plug-in Photoshop Elements 12</translation>
    </message>
    <message>
        <source>Photoshop Elements 13 plugin</source>
        <translation>Plug-in Photoshop Elements 13</translation>
    </message>
    <message>
        <source>Photoshop Elements 14 plugin</source>
        <translation>Plug-in Photoshop Elements 14</translation>
    </message>
    <message>
        <source>Photoshop Elements 15 plugin</source>
        <translation>Plug-in Photoshop Elements 15</translation>
    </message>
    <message>
        <source>Photoshop Elements 2018 plugin</source>
        <translation>Plug-in Photoshop Elements 2018</translation>
    </message>
    <message>
        <source>Photoshop plugin destination:</source>
        <translation>Destination du plug-in Photoshop :</translation>
    </message>
    <message>
        <source>Select photoshop plugin destination folder</source>
        <translation>Choisir le dossier de destination du plug-in Photoshop</translation>
    </message>
    <message>
        <source>You need to close %@ to continue</source>
        <translation>Fermez %@ pour continuer</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Oui</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Non</translation>
    </message>
    <message>
        <source>Failed to install. Please delete the following directory: %@</source>
        <translation>Échec de l’installation. Supprimez le dossier suivant : %@</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
    <message>
        <source>You have successfully installed %@</source>
        <translation>%@ a bien été installé</translation>
    </message>
    <message>
        <source>Launch %@ standalone application now</source>
        <translation>Lancer maintenant l’application autonome %@</translation>
    </message>
    <message>
        <source>I agree to participate anonymously in the product
improvement program. This can always be changed later in the preferences</source>
        <translation>J’accepte de participer anonymement au programme
d’amélioration du produit. Modifiable à tout moment dans les préférences</translation>
    </message>
    <message>
        <source>The Photoshop plugin destination must be a full folder path, starting with / or ~/: %@</source>
        <translation>Le dossier de destination du plugin Photoshop doit être un chemin complet, commençant par / ou ~/ : %@</translation>
    </message>
</context>
<context>
    <name>preferences</name>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Enregistrer</translation>
    </message>
</context>
<context>
    <name>preferencesDlg</name>
    <message>
        <source>Preferences</source>
        <translation>Préférences</translation>
    </message>
    <message>
        <source>Language:</source>
        <translation>Langue :</translation>
    </message>
    <message>
        <source>Background color</source>
        <translation>Couleur d’arrière-plan :</translation>
    </message>
    <message>
        <source>Overlay grid size</source>
        <translation>Taille de la grille :</translation>
    </message>
    <message>
        <source>Display image size / Unit</source>
        <translation>Afficher la taille de l’image</translation>
    </message>
    <message>
        <source>Automatically check for updates every 24h</source>
        <translation>Rechercher automatiquement les mises à jour toutes les 24 h</translation>
    </message>
    <message>
        <source>Check now</source>
        <translation>Vérifier maintenant</translation>
    </message>
    <message>
        <source>I agree to participate anonymously in the </source>
        <translation>J’accepte de participer anonymement au </translation>
    </message>
    <message>
        <source>Product Improvement Program</source>
        <translation>Programme d’amélioration du produit</translation>
    </message>
    <message>
        <source>Send crash reports</source>
        <translation>Envoyer les rapports de plantage</translation>
    </message>
</context>
<context>
    <name>settingsWidget</name>
    <message>
        <source>Form</source>
        <translation>Correction</translation>
    </message>
</context>
</TS>
