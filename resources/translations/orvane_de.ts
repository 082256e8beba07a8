<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>AREdit</name>
    <message>
        <source>Enter ratio (W/H)</source>
        <translation>Verhältnis eingeben (B/H)</translation>
    </message>
</context>
<context>
    <name>ARModel</name>
    <message>
        <source>Add Custom...</source>
        <translation>Eigenes hinzufügen…</translation>
    </message>
</context>
<context>
    <name>AnamorphosisSettings</name>
    <message>
        <source>Horizontal/Vertical</source>
        <translation>Horizontal/Vertikal</translation>
    </message>
    <message>
        <source>Diagonal</source>
        <translation>Diagonal</translation>
    </message>
</context>
<context>
    <name>AuxApplicationDelegate</name>
    <message>
        <source>Orvane Lineavo 3 is not installed.</source>
        <translation>Orvane Lineavo 3 ist nicht installiert.</translation>
    </message>
    <message>
        <source>Orvane Lineavo 3 could not be started: %1</source>
        <translation>Orvane Lineavo 3 konnte nicht gestartet werden: %1</translation>
    </message>
    <message>
        <source>The launcher could not start Orvane Lineavo 3.</source>
        <translation>Der Launcher konnte Orvane Lineavo 3 nicht starten.</translation>
    </message>
</context>
<context>
    <name>BackgroundProgressWidget</name>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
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
        <translation>64 Bit</translation>
    </message>
</context>
<context>
    <name>CAnamorphosisCorrection</name>
    <message>
        <source>VOLUME SKEW</source>
        <translation>Volumenverzerrung</translation>
    </message>
</context>
<context>
    <name>CAnamorphosisSettings</name>
    <message>
        <source>Horizontal intensity</source>
        <translation>Horizontale Stärke</translation>
    </message>
    <message>
        <source>Vertical intensity</source>
        <translation>Vertikale Stärke</translation>
    </message>
    <message>
        <source>Intensity</source>
        <translation>Stärke</translation>
    </message>
    <message>
        <source>EXIF data present in this image did not allow for a fully automated correction. Please use the &quot;Intensity&quot; slider to more accurately recover the proportions of the image.</source>
        <translation>Die EXIF-Daten dieses Bildes erlaubten keine vollautomatische Korrektur. Bitte stellen Sie die Proportionen des Bildes mit dem Regler „Stärke“ genauer wieder her.</translation>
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
        <translation>Diese Anwendung kann leider nicht mehrere Bilder gleichzeitig öffnen.</translation>
    </message>
</context>
<context>
    <name>CBackgroundSaverProgressWidget</name>
    <message>
        <source>Saving %1 of %2</source>
        <translation>Bild %1 von %2 wird gespeichert</translation>
    </message>
    <message>
        <source>Saved %1 of %2</source>
        <translation>%1 von %2 gespeichert</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Fertig!</translation>
    </message>
    <message>
        <source>Canceled</source>
        <translation>Abgebrochen!</translation>
    </message>
    <message>
        <source>Show %1 error</source>
        <translation>%1 Fehler anzeigen</translation>
    </message>
    <message>
        <source>Show %1 errors</source>
        <translation>%1 Fehler anzeigen</translation>
    </message>
</context>
<context>
    <name>CBaseApplication</name>
    <message>
        <source>Cannot find resource package for blur shapes at %1.
Please, reinstall the application.</source>
        <translation>Das Ressourcenpaket für die Unschärfeformen wurde unter %1 nicht gefunden.
Bitte installieren Sie die Anwendung neu.</translation>
    </message>
    <message>
        <source>The correction engine could not be started.
Please, reinstall the application.</source>
        <translation>Die Korrektur-Engine konnte nicht gestartet werden.
Bitte installieren Sie die Anwendung neu.</translation>
    </message>
</context>
<context>
    <name>CBaseCorrectionToolPane</name>
    <message>
        <source>Apply and close tool</source>
        <translation>Werkzeug anwenden und schließen</translation>
    </message>
    <message>
        <source>Reset tool</source>
        <translation>Werkzeug zurücksetzen</translation>
    </message>
</context>
<context>
    <name>CBaseGraphicsView</name>
    <message>
        <source>Before</source>
        <translation>Vorher</translation>
    </message>
    <message>
        <source>After</source>
        <translation>Nachher</translation>
    </message>
</context>
<context>
    <name>CBaseMainWindow</name>
    <message>
        <source>The picture has been modified. Do you want to save changes?</source>
        <translation>Das Bild wurde geändert. Möchten Sie die Änderungen speichern?</translation>
    </message>
    <message>
        <source>Open Image</source>
        <translation>Bild öffnen</translation>
    </message>
    <message>
        <source>Save File As</source>
        <translation>Speichern unter</translation>
    </message>
    <message>
        <source>The picture could not be saved.</source>
        <translation>Das Bild konnte nicht gespeichert werden.</translation>
    </message>
    <message>
        <source>“%1” cannot be saved: the name must end in one of %2.</source>
        <translation>„%1“ kann nicht gespeichert werden: Der Name muss auf eine dieser Endungen enden: %2.</translation>
    </message>
</context>
<context>
    <name>CCafDialog</name>
    <message>
        <source>An updated version of the following Orvane Optical Module is available.</source>
        <translation>Eine neuere Version des folgenden Orvane-Optikmoduls ist verfügbar.</translation>
    </message>
    <message>
        <source>Use current version</source>
        <translation>Aktuelle Version verwenden</translation>
    </message>
    <message>
        <source>None of the above (correction won&apos;t be applied)</source>
        <translation>Keines davon (die Korrektur wird nicht angewendet)</translation>
    </message>
    <message>
        <source>Learn more about Orvane Optical Modules</source>
        <translation>Mehr über Orvane-Optikmodule erfahren</translation>
    </message>
    <message>
        <source>Select</source>
        <translation>Auswählen</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>Herunterladen</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>Aktualisieren</translation>
    </message>
    <message>
        <source>Downloading...</source>
        <translation>Wird heruntergeladen...</translation>
    </message>
    <message>
        <source>Updating...</source>
        <translation>Wird aktualisiert...</translation>
    </message>
    <message>
        <source>Caf module can not be saved on your disk. Please check if you have free space.</source>
        <translation>Der Download ist fehlgeschlagen, weil die Datei nicht auf die Festplatte geschrieben werden kann.</translation>
    </message>
    <message>
        <source>The download failed because the file cannot be written on disk.</source>
        <translation>Der Download ist fehlgeschlagen, weil die Datei nicht auf die Festplatte geschrieben werden kann.</translation>
    </message>
    <message>
        <source>The download failed because of a network connection issue. Please try again.</source>
        <translation>Der Download ist wegen eines Netzwerkproblems fehlgeschlagen. Bitte versuchen Sie es erneut.</translation>
    </message>
</context>
<context>
    <name>CCafDownloadProgressWidget</name>
    <message>
        <source>%1 of %2</source>
        <translation>%1 von %2</translation>
    </message>
</context>
<context>
    <name>CCafItem</name>
    <message>
        <source>Installed</source>
        <translation>Installiert</translation>
    </message>
    <message>
        <source>To be installed</source>
        <translation>Download ausstehend</translation>
    </message>
    <message>
        <source>To be updated</source>
        <translation>Aktualisierung ausstehend</translation>
    </message>
</context>
<context>
    <name>CCheckForUpdateManager</name>
    <message>
        <source>You are using the latest version of %1.</source>
        <translation>Sie verwenden die neueste Version von %1.</translation>
    </message>
    <message>
        <source>Check for update error: %1</source>
        <translation>Fehler bei der Suche nach Updates: %1</translation>
    </message>
    <message>
        <source>The update service&apos;s host setting cannot be read.</source>
        <translation>Die Host-Einstellung des Update-Dienstes ist nicht lesbar.</translation>
    </message>
    <message>
        <source>The update service refused the connection.</source>
        <translation>Der Update-Dienst hat die Verbindung abgelehnt.</translation>
    </message>
    <message>
        <source>The update service&apos;s host was not found.</source>
        <translation>Der Host des Update-Dienstes wurde nicht gefunden.</translation>
    </message>
    <message>
        <source>The update service did not answer in time.</source>
        <translation>Der Update-Dienst hat nicht rechtzeitig geantwortet.</translation>
    </message>
    <message>
        <source>The update service&apos;s certificate was not accepted.</source>
        <translation>Das Zertifikat des Update-Dienstes wurde nicht akzeptiert.</translation>
    </message>
    <message>
        <source>The update service cannot be reached.</source>
        <translation>Der Update-Dienst ist nicht erreichbar.</translation>
    </message>
</context>
<context>
    <name>CComponentPage</name>
    <message>
        <source>No photo editor and no Photoshop plug-in folder were found on this machine: the standalone application is installed on its own.</source>
        <translation>Auf diesem Rechner wurden kein Fotoeditor und kein Photoshop-Plug-in-Ordner gefunden: Nur das eigenständige Programm wird installiert.</translation>
    </message>
    <message>
        <source>Browse...</source>
        <translation>Durchsuchen...</translation>
    </message>
    <message>
        <source>Install</source>
        <translation>Installieren</translation>
    </message>
</context>
<context>
    <name>CCropCorrection</name>
    <message>
        <source>Crop</source>
        <translation>Zuschneiden</translation>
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
        <translation>Zuschneiden (C)</translation>
    </message>
    <message>
        <source>Aspect Ratio</source>
        <translation>Seitenverhältnis</translation>
    </message>
    <message>
        <source>Constrain to image</source>
        <translation>Auf Bild beschränken</translation>
    </message>
    <message>
        <source>Unconstrained</source>
        <translation>Frei</translation>
    </message>
    <message>
        <source>Preserve</source>
        <translation>Beibehalten</translation>
    </message>
    <message>
        <source>Correction type changed</source>
        <translation>Korrekturtyp geändert</translation>
    </message>
    <message>
        <source>Aspect ratio changed</source>
        <translation>Seitenverhältnis geändert</translation>
    </message>
    <message>
        <source>Automatic mode is only available for Perspective and Horizon tool</source>
        <translation>Der automatische Modus ist nur für die Werkzeuge Perspektive und Horizont verfügbar</translation>
    </message>
</context>
<context>
    <name>CCropToolPane</name>
    <message>
        <source>Form</source>
        <translation>Korrektur</translation>
    </message>
    <message>
        <source>Show grid</source>
        <translation>Raster anzeigen</translation>
    </message>
    <message>
        <source>Mask opacity</source>
        <translation>Maskendeckkraft</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Zurücksetzen</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Anwenden</translation>
    </message>
</context>
<context>
    <name>CDistortionCorrection</name>
    <message>
        <source>DISTORTION</source>
        <translation>Verzeichnung</translation>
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
        <translation>Automatisch mit Orvane Vitreal-Modul</translation>
    </message>
    <message>
        <source>Manual</source>
        <translation>Manuell</translation>
    </message>
    <message>
        <source>Tooltip on the camera icon</source>
        <translation>Korrigierte Kamera</translation>
    </message>
    <message>
        <source>Tooltip on the lens icon</source>
        <translation>Korrigiertes Objektiv</translation>
    </message>
    <message>
        <source>Barrel</source>
        <translation>Tonnenförmig</translation>
    </message>
    <message>
        <source>Pincushion</source>
        <translation>Kissenförmig</translation>
    </message>
    <message>
        <source>FishEye</source>
        <translation>Fischauge</translation>
    </message>
    <message>
        <source>Intensity</source>
        <translation>Stärke</translation>
    </message>
    <message>
        <source>Original image file</source>
        <translation>Originalbilddatei</translation>
    </message>
    <message>
        <source>The automated distortion correction needs information from the original image file before it can be applied.</source>
        <translation>Die automatische Verzeichnungskorrektur benötigt Informationen aus der Originalbilddatei, bevor sie angewendet werden kann.</translation>
    </message>
    <message>
        <source>Open original image</source>
        <translation>Originalbild öffnen</translation>
    </message>
    <message>
        <source>No Orvane Vitreal module is available to correct this image.</source>
        <translation>Für dieses Bild ist kein Orvane Vitreal-Modul verfügbar.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>The Orvane Vitreal module for this image must be updated.</source>
        <translation>Das Orvane Vitreal-Modul für dieses Bild muss aktualisiert werden.</translation>
    </message>
    <message>
        <source>Update module</source>
        <translation>Modul aktualisieren</translation>
    </message>
    <message>
        <source>A Orvane Vitreal Module must be downloaded for this image.</source>
        <translation>Für dieses Bild muss ein Orvane Vitreal-Modul heruntergeladen werden.</translation>
    </message>
    <message>
        <source>Download module</source>
        <translation>Modul herunterladen</translation>
    </message>
    <message>
        <source>Several possible Orvane Vitreal Modules are available to correct Distortion on this image.</source>
        <translation>Für die Verzeichnungskorrektur dieses Bildes kommen mehrere Orvane Vitreal-Module in Frage.</translation>
    </message>
    <message>
        <source>Choose module</source>
        <translation>Modul auswählen</translation>
    </message>
    <message>
        <source>The Orvane Vitreal module could not be backed up, so it was not deleted.</source>
        <translation>Das Orvane Vitreal-Modul konnte nicht gesichert werden und wurde daher nicht gelöscht.</translation>
    </message>
</context>
<context>
    <name>CErrorDialog</name>
    <message>
        <source>1 image couldn&apos;t be saved as </source>
        <translation>1 Bild konnte nicht gespeichert werden, da </translation>
    </message>
    <message>
        <source>%1 images couldn&apos;t be saved as </source>
        <translation>%1 Bilder konnten nicht gespeichert werden, da </translation>
    </message>
    <message>
        <source>the input image could not be found.</source>
        <translation>das Ausgangsbild nicht gefunden wurde.</translation>
    </message>
    <message>
        <source>a file with the same name already exists in the destination folder.</source>
        <translation>im Zielordner bereits eine Datei mit demselben Namen existiert.</translation>
    </message>
    <message>
        <source>there&apos;s no more space on the destination drive.</source>
        <translation>auf dem Ziellaufwerk kein Speicherplatz mehr frei ist.</translation>
    </message>
    <message>
        <source>the destination folder is write protected.</source>
        <translation>der Zielordner schreibgeschützt ist.</translation>
    </message>
    <message>
        <source>the destination folder couldn&apos;t be found.</source>
        <translation>der Zielordner nicht gefunden wurde.</translation>
    </message>
    <message>
        <source>a processing error occurred.</source>
        <translation>ein Verarbeitungsfehler aufgetreten ist.</translation>
    </message>
    <message>
        <source>the operation was canceled.</source>
        <translation>der Vorgang abgebrochen wurde.</translation>
    </message>
</context>
<context>
    <name>CFileDataModel</name>
    <message>
        <source>Invalid file format</source>
        <translation>Ungültiges Dateiformat</translation>
    </message>
    <message>
        <source>A file with the same name already exists in this folder</source>
        <translation>In diesem Ordner gibt es bereits eine Datei mit diesem Namen</translation>
    </message>
    <message>
        <source>This file cannot currently be modified</source>
        <translation>Diese Datei kann zurzeit nicht geändert werden</translation>
    </message>
</context>
<context>
    <name>CFileSaveDialog</name>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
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
        <translation>Originalbild laden</translation>
    </message>
    <message>
        <source>File does not contain any valid EXIF data</source>
        <translation>Die Datei enthält keine gültigen EXIF-Daten</translation>
    </message>
</context>
<context>
    <name>CFinishPage</name>
    <message>
        <source>The installation did not succeed.</source>
        <translation>Die Installation ist fehlgeschlagen.</translation>
    </message>
    <message>
        <source>The sample pictures are in %1.</source>
        <translation>Die Beispielbilder liegen in %1.</translation>
    </message>
    <message>
        <source>The sample pictures could not be installed: %1</source>
        <translation>Die Beispielbilder konnten nicht installiert werden: %1</translation>
    </message>
    <message>
        <source>The Photoshop plug-in is in %1.</source>
        <translation>Das Photoshop-Plug-in liegt in %1.</translation>
    </message>
    <message>
        <source>The Photoshop plug-in could not be installed: %1</source>
        <translation>Das Photoshop-Plug-in konnte nicht installiert werden: %1</translation>
    </message>
</context>
<context>
    <name>CFolderPathCtrl</name>
    <message>
        <source>The selected folder could not be found. Please check that the folder was not moved and that the disk is connected.</source>
        <translation>Der ausgewählte Ordner wurde nicht gefunden. Bitte prüfen Sie, ob der Ordner verschoben wurde und ob das Laufwerk angeschlossen ist.</translation>
    </message>
</context>
<context>
    <name>CGlobalStrings</name>
    <message>
        <source>Image files</source>
        <translation>Bilddateien</translation>
    </message>
    <message>
        <source>%1 Image files</source>
        <translation>%1-Bilddateien</translation>
    </message>
</context>
<context>
    <name>CHorizonCorrection</name>
    <message>
        <source>HORIZON</source>
        <translation>Horizont</translation>
    </message>
</context>
<context>
    <name>CHorizonSettings</name>
    <message>
        <source>Rotation</source>
        <translation>Winkel</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>Korrektur</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>Horizontal level</source>
        <translation>Horizontale Ausrichtung</translation>
    </message>
    <message>
        <source>Vertical level</source>
        <translation>Vertikale Ausrichtung</translation>
    </message>
    <message>
        <source>The horizon of this image could not be automatically corrected.</source>
        <translation>Der Horizont dieses Bildes konnte nicht automatisch korrigiert werden.</translation>
    </message>
</context>
<context>
    <name>CHorizonToolPane</name>
    <message>
        <source>Form</source>
        <translation>Korrektur</translation>
    </message>
    <message>
        <source>Line Color</source>
        <translation>Linienfarbe</translation>
    </message>
    <message>
        <source>Preview</source>
        <translation>Vorschau</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Zurücksetzen</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Anwenden</translation>
    </message>
</context>
<context>
    <name>CKeystoningCorrection</name>
    <message>
        <source>PERSPECTIVE</source>
        <translation>Perspektive</translation>
    </message>
</context>
<context>
    <name>CKeystoningSettings</name>
    <message>
        <source>Verticals &amp; Horizontals</source>
        <translation>Vertikal und horizontal</translation>
    </message>
    <message>
        <source>Verticals only</source>
        <translation>Nur vertikal</translation>
    </message>
    <message>
        <source>Horizontals only</source>
        <translation>Nur horizontal</translation>
    </message>
    <message>
        <source>Up / Down</source>
        <translation>Oben / Unten</translation>
    </message>
    <message>
        <source> Left / Right</source>
        <translation>Links / Rechts</translation>
    </message>
    <message>
        <source>Horizontal / Vertical Ratio</source>
        <translation>H / V-Verhältnis</translation>
    </message>
    <message>
        <source>Intensity</source>
        <translation>Stärke</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>Korrektur</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>Force vertical parallel</source>
        <translation>Vertikalen parallel ausrichten</translation>
    </message>
    <message>
        <source>Force horizontal parallel</source>
        <translation>Horizontalen parallel ausrichten</translation>
    </message>
    <message>
        <source>Force Rectangle</source>
        <translation>Rechteck</translation>
    </message>
    <message>
        <source>8 points</source>
        <translation>8 Punkte</translation>
    </message>
    <message>
        <source>Auto correct</source>
        <translation>Automatisch</translation>
    </message>
    <message>
        <source>The perspective of this image could not be automatically corrected.</source>
        <translation>Die Perspektive dieses Bildes konnte nicht automatisch korrigiert werden.</translation>
    </message>
    <message>
        <source>EXIF data present in this image did not allow for a fully automated correction. Please use the &quot;Ratio&quot; slider to more accurately recover the proportions of the image.</source>
        <translation>Die EXIF-Daten dieses Bildes erlaubten keine vollautomatische Korrektur. Bitte stellen Sie die Proportionen des Bildes mit dem Regler „H / V-Verhältnis“ genauer wieder her.</translation>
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
        <translation>Korrektur</translation>
    </message>
    <message>
        <source>Line Color</source>
        <translation>Linienfarbe</translation>
    </message>
    <message>
        <source>Vertical lines</source>
        <translation>Vertikale Linien</translation>
    </message>
    <message>
        <source>Horizontal lines</source>
        <translation>Horizontale Linien</translation>
    </message>
    <message>
        <source>Preview</source>
        <translation>Vorschau</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Zurücksetzen</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Anwenden</translation>
    </message>
</context>
<context>
    <name>CLanguageManager</name>
    <message>
        <source>language name</source>
        <translation>Deutsch</translation>
    </message>
    <message>
        <source>language number</source>
        <translation>1031</translation>
    </message>
</context>
<context>
    <name>CLinuxInstallerHost</name>
    <message>
        <source>No sample pictures were found in %1.</source>
        <translation>In %1 wurden keine Beispielbilder gefunden.</translation>
    </message>
    <message>
        <source>The folder %1 could not be made.</source>
        <translation>Der Ordner %1 konnte nicht angelegt werden.</translation>
    </message>
    <message>
        <source>%1 could not be copied to %2.</source>
        <translation>%1 konnte nicht nach %2 kopiert werden.</translation>
    </message>
    <message>
        <source>The Photoshop plug-in %1 is missing from this installation.</source>
        <translation>Das Photoshop-Plug-in %1 fehlt in dieser Installation.</translation>
    </message>
    <message>
        <source>The set-up cannot go on while %1 is running.</source>
        <translation>Der Einrichtungsassistent kann nicht fortfahren, solange %1 läuft.</translation>
    </message>
    <message>
        <source>Waiting for %1 to close. If it asks about unsaved changes, answer there.</source>
        <translation>Warten, bis %1 geschlossen ist. Wenn nach ungespeicherten Änderungen gefragt wird, antworten Sie dort.</translation>
    </message>
    <message>
        <source>Stop waiting</source>
        <translation>Nicht mehr warten</translation>
    </message>
</context>
<context>
    <name>CLoupeGraphicsItem</name>
    <message>
        <source>Press Shift to slow cursor</source>
        <translation>Umschalttaste verlangsamt den Zeiger</translation>
    </message>
</context>
<context>
    <name>CMainWindow</name>
    <message>
        <source>Your image is not saved yet.</source>
        <translation>Ihr Bild ist noch nicht gespeichert.</translation>
    </message>
    <message>
        <source>Some of your images are not saved yet.</source>
        <translation>Einige Ihrer Bilder sind noch nicht gespeichert.</translation>
    </message>
    <message>
        <source>Do you want to quit anyway?</source>
        <translation>Möchten Sie trotzdem beenden?</translation>
    </message>
    <message>
        <source>Photoshop has been crashed. Would you like to save image to the file?</source>
        <translation>Das Bild konnte nicht an Photoshop zurückgegeben werden. Möchten Sie es in einer Datei speichern?</translation>
    </message>
    <message>
        <source>The image saver stopped before your image was saved.</source>
        <translation>Das Speicherprogramm wurde beendet, bevor Ihr Bild gespeichert war.</translation>
    </message>
    <message>
        <source>Saving your image is taking too long.</source>
        <translation>Das Speichern Ihres Bildes dauert zu lange.</translation>
    </message>
    <message>
        <source>The picture stays open so that no work is lost.</source>
        <translation>Das Bild bleibt geöffnet, damit keine Arbeit verloren geht.</translation>
    </message>
    <message>
        <source>Your image could not be saved.</source>
        <translation>Ihr Bild konnte nicht gespeichert werden.</translation>
    </message>
    <message>
        <source>The window stays open so that no work is lost.</source>
        <translation>Das Fenster bleibt geöffnet, damit keine Arbeit verloren geht.</translation>
    </message>
    <message>
        <source>All your corrections will be reset. Do you want to rotate image?</source>
        <translation>Durch das Drehen des Bildes gehen alle bisherigen Änderungen verloren. Möchten Sie das Bild wirklich drehen?</translation>
    </message>
    <message>
        <source>Standard Display</source>
        <translation>Vollbild beenden</translation>
    </message>
    <message>
        <source>Full Screen</source>
        <translation>Vollbild</translation>
    </message>
    <message>
        <source>&amp;Show Controls</source>
        <translation>Steuerelemente &amp;einblenden</translation>
    </message>
    <message>
        <source>&amp;Hide Controls</source>
        <translation>Steuerelemente &amp;ausblenden</translation>
    </message>
    <message>
        <source>Show Grid overlay</source>
        <translation>&amp;Raster einblenden</translation>
    </message>
    <message>
        <source>Hide Grid overlay</source>
        <translation>&amp;Raster ausblenden</translation>
    </message>
    <message>
        <source>Sorry, file could not be opened</source>
        <translation>Die Bilddatei kann nicht geladen werden.</translation>
    </message>
    <message>
        <source>Perspective correction cannot be applied from current anchor points location</source>
        <translation>Die Perspektivkorrektur kann mit der aktuellen Lage der Ankerpunkte nicht angewendet werden.</translation>
    </message>
    <message>
        <source>Orvane Lineavo cannot find the EXIF data it needs in this file. It is probably not the original image file.</source>
        <translation>Orvane Lineavo findet in dieser Datei nicht die benötigten EXIF-Daten. Wahrscheinlich ist es nicht die Originalbilddatei.</translation>
    </message>
    <message>
        <source>Image can not be processed with current parameters</source>
        <translation>Das Bild kann mit den aktuellen Parametern nicht verarbeitet werden.</translation>
    </message>
    <message>
        <source>Sorry but this application doesn&apos;t support opening multiply images</source>
        <translation>Diese Anwendung kann leider nicht mehrere Bilder gleichzeitig öffnen.</translation>
    </message>
    <message>
        <source>&amp;Exit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>&amp;Preferences</source>
        <translation>&amp;Einstellungen</translation>
    </message>
    <message>
        <source>Display corrected and initial image one behind the other</source>
        <translation>Korrigiertes und ursprüngliches Bild nacheinander anzeigen</translation>
    </message>
    <message>
        <source>Press &quot;%1&quot; to toggle</source>
        <translation>Zum Umschalten „%1“ drücken</translation>
    </message>
    <message>
        <source>Return to recent images</source>
        <translation>Zurück zu den letzten Bildern</translation>
    </message>
    <message>
        <source>Return to image browser</source>
        <translation>Zurück zum Bildbrowser</translation>
    </message>
    <message>
        <source>Sort by</source>
        <translation>Sortieren</translation>
    </message>
    <message>
        <source>Shooting date</source>
        <translation>Nach Aufnahmedatum</translation>
    </message>
    <message>
        <source>Modification date</source>
        <translation>Nach Änderungsdatum</translation>
    </message>
    <message>
        <source>Alphabetical order</source>
        <translation>Alphabetisch</translation>
    </message>
    <message>
        <source>File type</source>
        <translation>Nach Dateityp</translation>
    </message>
    <message>
        <source>Ascending</source>
        <translation>Aufsteigend</translation>
    </message>
    <message>
        <source>Descending</source>
        <translation>Absteigend</translation>
    </message>
    <message>
        <source>Thumbnail size</source>
        <translation>Miniaturgröße</translation>
    </message>
    <message>
        <source>No path defined</source>
        <translation>Kein Pfad festgelegt</translation>
    </message>
    <message>
        <source>The selected image could not be found. Please check that the file was not moved and that the disk is connected.</source>
        <translation>Das ausgewählte Bild wurde nicht gefunden. Bitte prüfen Sie, ob die Datei verschoben wurde und ob das Laufwerk angeschlossen ist.</translation>
    </message>
    <message>
        <source>The selected folder could not be found. Please check that the folder was not moved and that the disk is connected.</source>
        <translation>Der ausgewählte Ordner wurde nicht gefunden. Bitte prüfen Sie, ob der Ordner verschoben wurde und ob das Laufwerk angeschlossen ist.</translation>
    </message>
    <message>
        <source>Reset all tools</source>
        <translation>Alle Werkzeuge zurücksetzen</translation>
    </message>
    <message>
        <source>Reset all</source>
        <translation>Alles zurücksetzen</translation>
    </message>
    <message>
        <source>You have no image history yet</source>
        <translation>Sie haben noch keinen Bildverlauf</translation>
    </message>
    <message>
        <source>No image found in current directory</source>
        <translation>Im aktuellen Ordner wurde kein Bild gefunden</translation>
    </message>
    <message>
        <source>Waiting for your image to be saved…</source>
        <translation>Warten, bis Ihr Bild gespeichert ist …</translation>
    </message>
    <message>
        <source>Not opened: %1</source>
        <translation>Nicht geöffnet: %1</translation>
    </message>
</context>
<context>
    <name>CMessageBox</name>
    <message>
        <source>Dialog</source>
        <translation>Dialog</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Nein</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Ja</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Rotate</source>
        <translation>Drehen</translation>
    </message>
    <message>
        <source>Don&apos;t save</source>
        <translation>Nicht speichern</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>Quit without saving</source>
        <translation>Ohne Speichern beenden</translation>
    </message>
    <message>
        <source>Don&apos;t quit</source>
        <translation>Nicht beenden</translation>
    </message>
</context>
<context>
    <name>CNativeDialogs</name>
    <message>
        <source>“%1” is read-only. Do you want to replace it?</source>
        <translation>„%1“ ist schreibgeschützt. Möchten Sie die Datei ersetzen?</translation>
    </message>
    <message>
        <source>“%1” already exists. Do you want to replace it?</source>
        <translation>„%1“ ist bereits vorhanden. Möchten Sie die Datei ersetzen?</translation>
    </message>
</context>
<context>
    <name>COrvaneImageWrapper</name>
    <message>
        <source>This image cannot be processed since it was taken with a camera that is not supported by this version of %1.</source>
        <translation>Dieses Bild kann nicht verarbeitet werden, da es mit einer Kamera aufgenommen wurde, die von dieser Version von %1 nicht unterstützt wird.</translation>
    </message>
</context>
<context>
    <name>COutsidePanelWidget</name>
    <message>
        <source>Collapse</source>
        <translation>Einklappen</translation>
    </message>
    <message>
        <source>Expand</source>
        <translation>Erweitern</translation>
    </message>
    <message>
        <source>Module disabled</source>
        <translation>Modul deaktiviert</translation>
    </message>
    <message>
        <source>Module enabled</source>
        <translation>Modul aktiviert</translation>
    </message>
    <message>
        <source>Reset module</source>
        <translation>Modul zurücksetzen</translation>
    </message>
</context>
<context>
    <name>CProgressLabel</name>
    <message>
        <source>Processing</source>
        <translation>Verarbeitung</translation>
    </message>
</context>
<context>
    <name>CRemainingTimer</name>
    <message>
        <source>About 1 second remaining</source>
        <translation>Noch etwa 1 Sekunde</translation>
    </message>
    <message>
        <source>About %1 seconds remaining</source>
        <translation>Noch etwa %1 Sekunden</translation>
    </message>
    <message>
        <source>About 1 minute remaining</source>
        <translation>Noch etwa 1 Minute</translation>
    </message>
    <message>
        <source>About %1 minutes remaining</source>
        <translation>Noch etwa %1 Minuten</translation>
    </message>
    <message>
        <source>About 1 hour remaining</source>
        <translation>Noch etwa 1 Stunde</translation>
    </message>
    <message>
        <source>About %1 hours remaining</source>
        <translation>Noch etwa %1 Stunden</translation>
    </message>
    <message>
        <source>Less than %1 hours remaining</source>
        <translation>Weniger als %1 Stunden verbleibend</translation>
    </message>
</context>
<context>
    <name>CSetupWizard</name>
    <message>
        <source>Orvane Lineavo 3 Setup</source>
        <translation>Orvane Lineavo 3 einrichten</translation>
    </message>
</context>
<context>
    <name>CThumbnailsView</name>
    <message>
        <source>Open</source>
        <translation>Öffnen</translation>
    </message>
    <message>
        <source>Rename</source>
        <translation>Umbenennen</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Do you really want to delete this image from the disk?</source>
        <translation>Möchten Sie dieses Bild wirklich vom Datenträger löschen?</translation>
    </message>
    <message>
        <source>Trash not found.</source>
        <translation>Papierkorb nicht gefunden.</translation>
    </message>
    <message>
        <source>File could not be moved to the trash.</source>
        <translation>Die Datei konnte nicht in den Papierkorb verschoben werden.</translation>
    </message>
    <message>
        <source>Show in File Manager</source>
        <translation>Im Dateimanager anzeigen</translation>
    </message>
    <message>
        <source>No file manager could show the folder %1.</source>
        <translation>Kein Dateimanager konnte den Ordner %1 anzeigen.</translation>
    </message>
</context>
<context>
    <name>CTiltShiftCorrection</name>
    <message>
        <source>MINIATURE EFFECT</source>
        <translation>Miniatureffekt</translation>
    </message>
</context>
<context>
    <name>CTiltShiftSettings</name>
    <message>
        <source>Circular</source>
        <translation>Kreisförmig</translation>
    </message>
    <message>
        <source>Circular soft</source>
        <translation>Kreisförmig weich</translation>
    </message>
    <message>
        <source>Circular sharp</source>
        <translation>Kreisförmig scharf</translation>
    </message>
    <message>
        <source>6 Blades</source>
        <translation>6 Lamellen</translation>
    </message>
    <message>
        <source>8 Blades</source>
        <translation>8 Lamellen</translation>
    </message>
    <message>
        <source>9 Blades</source>
        <translation>9 Lamellen</translation>
    </message>
    <message>
        <source>Tiltshift correction is activated</source>
        <translation>Miniatureffekt aktiviert</translation>
    </message>
    <message>
        <source>Tiltshift correction is applied</source>
        <translation>Miniatureffekt angewendet</translation>
    </message>
    <message>
        <source>Tiltshift blur symmetric %1</source>
        <translation>Unschärfe spiegeln %1</translation>
    </message>
    <message>
        <source>Tiltshift pos symmetric %1</source>
        <translation>Position spiegeln %1</translation>
    </message>
    <message>
        <source>Tiltshift blur shape %1</source>
        <translation>Unschärfeform %1</translation>
    </message>
</context>
<context>
    <name>CafDialog</name>
    <message>
        <source>Orvane Optical Module selection</source>
        <translation>Auswahl des Orvane-Optikmoduls</translation>
    </message>
    <message>
        <source>Orvane Optical Module Selection</source>
        <translation>Auswahl des Orvane-Optikmoduls</translation>
    </message>
    <message>
        <source>WHICH ORVANE OPTICAL MODULE CORRESPONDS TO THIS IMAGE?</source>
        <translation>Welches Orvane-Optikmodul passt zu diesem Bild?</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>Herunterladen</translation>
    </message>
</context>
<context>
    <name>CheckForUpdateDialog</name>
    <message>
        <source>New update available</source>
        <translation>Neues Update verfügbar</translation>
    </message>
    <message>
        <source>Remind me later</source>
        <translation>Später erinnern</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>Aktualisieren</translation>
    </message>
</context>
<context>
    <name>DistortionOutsideWidget</name>
    <message>
        <source>Delete current Orvane Vitreal Module</source>
        <translation>Aktuelles Orvane Vitreal-Modul löschen</translation>
    </message>
</context>
<context>
    <name>ErrorDialog</name>
    <message>
        <source>What went wrong?</source>
        <translation>Was ist schiefgelaufen?</translation>
    </message>
</context>
<context>
    <name>FileSaveDialog</name>
    <message>
        <source>Dialog</source>
        <translation>Dialog</translation>
    </message>
    <message>
        <source>JPEG quality:</source>
        <translation>JPEG-Qualität:</translation>
    </message>
    <message>
        <source>TIFF quality:</source>
        <translation>TIFF-Qualität:</translation>
    </message>
    <message>
        <source>converted and compressed</source>
        <translation>8 Bit komprimiert</translation>
    </message>
    <message>
        <source>converted</source>
        <translation>8 Bit</translation>
    </message>
    <message>
        <source>normal</source>
        <translation>16 Bit</translation>
    </message>
</context>
<context>
    <name>FileSelectionForExifDialog</name>
    <message>
        <source>Open original image</source>
        <translation>Originalbild laden</translation>
    </message>
    <message>
        <source>ORVANE LINEAVO NEEDS TO OPEN THE ORIGINAL IMAGE FILE</source>
        <translation>Orvane Lineavo muss die Originalbilddatei öffnen</translation>
    </message>
    <message>
        <source>Why do I need to do that?</source>
        <translation>Warum ist das nötig?</translation>
    </message>
    <message>
        <source>In order to correct optical distortion, Orvane Lineavo requires very precise information about the shooting parameters. This information is available in the EXIF data of the file taken by your camera, but it is not present in the current image - possibly because of modification to the photo in another software.

The file you will provide here will not be modified, Orvane Lineavo will only retrieve this data.</source>
        <translation>Um optische Verzeichnungen zu korrigieren, benötigt Orvane Lineavo sehr genaue Angaben zu den Aufnahmeparametern. Diese stehen in den EXIF-Daten der Datei, die Ihre Kamera aufgenommen hat, fehlen aber im aktuellen Bild - vermutlich, weil das Foto in einer anderen Software bearbeitet wurde.

Die Datei, die Sie hier angeben, wird nicht verändert; Orvane Lineavo liest nur diese Daten aus.</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Öffnen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>&amp;About</source>
        <translation>&amp;Über Orvane Lineavo 3</translation>
    </message>
    <message>
        <source>&amp;Open...</source>
        <translation>Datei ö&amp;ffnen...</translation>
    </message>
    <message>
        <source>&amp;Save</source>
        <translation>&amp;Speichern</translation>
    </message>
    <message>
        <source>Save &amp;As...</source>
        <translation>Speichern &amp;unter...</translation>
    </message>
    <message>
        <source>&amp;Preferences</source>
        <translation>&amp;Einstellungen</translation>
    </message>
    <message>
        <source>&amp;Full Screen</source>
        <translation>&amp;Vollbild</translation>
    </message>
    <message>
        <source>&amp;Hide Controls</source>
        <translation>Bedienelemente &amp;ausblenden</translation>
    </message>
    <message>
        <source>Hide controls</source>
        <translation>Bedienelemente ausblenden</translation>
    </message>
    <message>
        <source>H&amp;ide Loupe</source>
        <translation>&amp;Lupe ausblenden</translation>
    </message>
    <message>
        <source>&amp;Online user guide</source>
        <translation>&amp;Online-Benutzerhandbuch</translation>
    </message>
    <message>
        <source>&amp;Getting started...</source>
        <translation>&amp;Orvane Academy</translation>
    </message>
    <message>
        <source>&amp;Check for updates...</source>
        <translation>Nach &amp;Updates suchen...</translation>
    </message>
    <message>
        <source>&amp;Visit web site</source>
        <translation>&amp;Website besuchen</translation>
    </message>
    <message>
        <source>&amp;Exit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>Crop</source>
        <translation>Zuschneiden</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <source>Preferences</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Undo</source>
        <translation>&amp;Rückgängig</translation>
    </message>
    <message>
        <source>Redo</source>
        <translation>&amp;Wiederherstellen</translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation>S&amp;chließen</translation>
    </message>
    <message>
        <source>Recent images</source>
        <translation>Letzte Datei öffnen</translation>
    </message>
    <message>
        <source>Open folder</source>
        <translation>Ordner öffnen</translation>
    </message>
    <message>
        <source>Display corrected and initial image side by side</source>
        <translation>Korrigiertes und ursprüngliches Bild nebeneinander anzeigen</translation>
    </message>
    <message>
        <source>Fit to screen</source>
        <translation>An Bildschirm anpassen</translation>
    </message>
    <message>
        <source>Zoom to 100 %</source>
        <translation>Auf 100 % zoomen</translation>
    </message>
    <message>
        <source>Compare with current Snapshot</source>
        <translation>Mit dem Originalbild vergleichen</translation>
    </message>
    <message>
        <source>Show Grid overlay</source>
        <translation>&amp;Raster einblenden</translation>
    </message>
    <message>
        <source>Rotate Left</source>
        <translation>Nach links drehen</translation>
    </message>
    <message>
        <source>Rotate Right</source>
        <translation>Nach rechts drehen</translation>
    </message>
    <message>
        <source>Previous image</source>
        <translation>Vorheriges Bild</translation>
    </message>
    <message>
        <source>Next image</source>
        <translation>Nächstes Bild</translation>
    </message>
    <message>
        <source>Open folder...</source>
        <translation>Ordner öffnen...</translation>
    </message>
    <message>
        <source>Open recent folder</source>
        <translation>Letzten Ordner öffnen</translation>
    </message>
    <message>
        <source>Minimize</source>
        <translation>Minimieren</translation>
    </message>
    <message>
        <source>Image
browser</source>
        <translation>Bild-
browser</translation>
    </message>
    <message>
        <source>Recent
images</source>
        <translation>Letzte
Bilder</translation>
    </message>
    <message>
        <source>Open new image</source>
        <translation>Neues Bild öffnen</translation>
    </message>
    <message>
        <source>Online user guide</source>
        <translation>Online-Benutzerhandbuch</translation>
    </message>
    <message>
        <source>He&amp;lp</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>F&amp;ile</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>&amp;Display</source>
        <translation>&amp;Anzeige</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>&amp;Bearbeiten</translation>
    </message>
    <message>
        <source>Window</source>
        <translation>Fenster</translation>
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
        <translation>%1 Stunden</translation>
    </message>
    <message>
        <source>%1 minutes</source>
        <translation>%1 Minuten</translation>
    </message>
    <message>
        <source>%1 seconds</source>
        <translation>%1 Sekunden</translation>
    </message>
    <message>
        <source>0 seconds</source>
        <translation>0 Sekunden</translation>
    </message>
    <message>
        <source>%1 elapsed</source>
        <translation>%1 vergangen</translation>
    </message>
    <message>
        <source>Waiting for %1 to finish. Close %2 to return to Aperture.</source>
        <translation>Warten, bis %1 fertig ist. Schließen Sie %2, um zu Aperture zurückzukehren.</translation>
    </message>
    <message>
        <source>Selecting preset...</source>
        <translation>Voreinstellung wird ausgewählt...</translation>
    </message>
    <message>
        <source>Processing image %1 out of %2...</source>
        <translation>Bild %1 von %2 wird verarbeitet...</translation>
    </message>
    <message>
        <source>%1 - Batch Processing</source>
        <translation>%1 - Stapelverarbeitung</translation>
    </message>
    <message>
        <source>Cancelling...</source>
        <translation>Wird abgebrochen...</translation>
    </message>
    <message>
        <source>Aperture gave no editable file for the version.</source>
        <translation>Aperture hat keine bearbeitbare Datei für die Version geliefert.</translation>
    </message>
    <message>
        <source>Error launching application: %1</source>
        <translation>Fehler beim Starten der Anwendung: %1</translation>
    </message>
    <message>
        <source>%1 image(s) were successfully processed</source>
        <translation>%1 Bild(er) wurden erfolgreich verarbeitet</translation>
    </message>
    <message>
        <source>
%1 image(s) could not be processed.</source>
        <translation>
%1 Bild(er) konnten nicht verarbeitet werden.</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>File does not contain any valid EXIF data</source>
        <translation>Die Datei enthält keine gültigen EXIF-Daten</translation>
    </message>
    <message>
        <source>px</source>
        <translation>Pixel</translation>
    </message>
    <message>
        <source>in</source>
        <translation>Inch</translation>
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
        <translation>Kb</translation>
    </message>
    <message>
        <source>MB</source>
        <translation>Mb</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>Mac free space drive message</source>
        <translation>Orvane Lineavo 3 kann nicht gestartet werden, da auf Ihrem Systemlaufwerk nicht genügend freier Speicherplatz vorhanden ist.</translation>
    </message>
    <message>
        <source>Out of memory. Program will be closed.</source>
        <translation>Orvane Lineavo 3 muss beendet werden, da nicht genügend Arbeitsspeicher verfügbar ist.
Bitte schließen Sie einige andere Programme und starten Sie Orvane Lineavo 3 erneut.</translation>
    </message>
    <message>
        <source>%1 has run out of memory. The application may now become unstable. Please close %2 and Photoshop, quit all other programs running, and try again.</source>
        <translation>%1 hat nicht mehr genügend Arbeitsspeicher. Die Anwendung kann jetzt instabil werden. Bitte schließen Sie %2 und Photoshop, beenden Sie alle anderen laufenden Programme und versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>Unhandled exception. Program will be closed.</source>
        <translation>Orvane Lineavo 3 muss aufgrund einer unbehandelten Ausnahme beendet werden.</translation>
    </message>
    <message>
        <source>Sorry, but this file type is not supported. Please, try again.</source>
        <translation>Dieser Dateityp wird leider nicht unterstützt. Bitte versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>Sorry, but type of these files are not supported. Please, try again.</source>
        <translation>Der Typ dieser Dateien wird leider nicht unterstützt. Bitte versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>%1 is already running but does not answer. Wait until it responds, or close it, and try again.</source>
        <translation>%1 läuft bereits, antwortet aber nicht. Warten Sie, bis das Programm wieder reagiert, oder beenden Sie es, und versuchen Sie es dann erneut.</translation>
    </message>
    <message>
        <source>_OrvanePE</source>
        <translation>_OrvaneLN</translation>
    </message>
    <message>
        <source>The picture “%1” is damaged or incomplete.</source>
        <translation>Das Bild „%1“ ist beschädigt oder unvollständig.</translation>
    </message>
    <message>
        <source>The picture “%1” is too large to be opened on this computer.</source>
        <translation>Das Bild „%1“ ist zu groß, um auf diesem Computer geöffnet zu werden.</translation>
    </message>
    <message>
        <source>The file “%1” does not exist.</source>
        <translation>Die Datei „%1“ ist nicht vorhanden.</translation>
    </message>
    <message>
        <source>“%1” is a folder, not a picture.</source>
        <translation>„%1“ ist ein Ordner, kein Bild.</translation>
    </message>
    <message>
        <source>“%1” is not a regular file and cannot be opened.</source>
        <translation>„%1“ ist keine normale Datei und kann nicht geöffnet werden.</translation>
    </message>
    <message>
        <source>You do not have permission to read the file “%1”.</source>
        <translation>Sie haben keine Berechtigung, die Datei „%1“ zu lesen.</translation>
    </message>
</context>
<context>
    <name>QShortcut</name>
    <message>
        <source>Backspace</source>
        <translation>Rücktaste</translation>
    </message>
</context>
<context>
    <name>TiltShiftSettings</name>
    <message>
        <source>Blur shape</source>
        <translation>Unschärfeform</translation>
    </message>
    <message>
        <source>Symmetric position</source>
        <translation>Position spiegeln</translation>
    </message>
    <message>
        <source>Symmetric blur</source>
        <translation>Unschärfe spiegeln</translation>
    </message>
</context>
<context>
    <name>TiltShiftToolPane</name>
    <message>
        <source>Line Color</source>
        <translation>Linienfarbe</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Zurücksetzen</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Anwenden</translation>
    </message>
</context>
<context>
    <name>aboutDlg</name>
    <message>
        <source>About %1</source>
        <translation>Über %1</translation>
    </message>
    <message>
        <source>© Orvane Labs. All rights reserved.</source>
        <translation>© Orvane Labs. Alle Rechte vorbehalten.</translation>
    </message>
    <message>
        <source>Perfect geometry for every photograph</source>
        <translation>Perfekte Geometrie für jedes Foto</translation>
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
        <translation>&lt;p&gt;%1 ist eine Marke von Orvane Labs. Alle anderen Marken sind Eigentum ihrer jeweiligen Inhaber.&lt;/p&gt;&lt;p&gt;%1 ist durch Patente von Orvane Labs geschützt. &lt;a href=&quot;https://www.orvanelabs.com/intl/redirect/ln/patents&quot; style=&quot;color:#747474;&quot;&gt;Patente von Orvane Labs&lt;/a&gt;&lt;/p&gt;&lt;p&gt;%1 verwendet die folgenden Bibliotheken, deren Lizenzen unten folgen.&lt;/p&gt;</translation>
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
        <translation>Korrektur zurücksetzen</translation>
    </message>
</context>
<context>
    <name>installerPanes</name>
    <message>
        <source>Select components to install</source>
        <translation>Zu installierende Komponenten wählen</translation>
    </message>
    <message>
        <source>Finalization</source>
        <translation>Abschluss</translation>
    </message>
    <message>
        <source>standalone application</source>
        <translation>Eigenständiges Programm</translation>
    </message>
    <message>
        <source>Lightroom plugin</source>
        <translation>Lightroom-Plug-in</translation>
    </message>
    <message>
        <source>Aperture plugin</source>
        <translation>Aperture-Plug-in</translation>
    </message>
    <message>
        <source>Photoshop CS3 plugin</source>
        <translation>Photoshop CS3-Plug-in</translation>
    </message>
    <message>
        <source>Photoshop CS4 plugin</source>
        <translation>Photoshop CS4-Plug-in</translation>
    </message>
    <message>
        <source>Photoshop CS5 plugin</source>
        <translation>Photoshop CS5-Plug-in</translation>
    </message>
    <message>
        <source>Photoshop CS6 plugin</source>
        <translation>Photoshop CS6-Plug-in</translation>
    </message>
    <message>
        <source>Photoshop CC plugin</source>
        <translation>Photoshop CC-Plug-in</translation>
    </message>
    <message>
        <source>Photoshop Elements 9 plugin</source>
        <translation>Photoshop Elements 9-Plug-in</translation>
    </message>
    <message>
        <source>Photoshop Elements 10 plugin</source>
        <translation>Photoshop Elements 10-Plug-in</translation>
    </message>
    <message>
        <source>Photoshop Elements 11 plugin</source>
        <translation>Photoshop Elements 11-Plug-in</translation>
    </message>
    <message>
        <source>Photoshop Elements 12 plugin</source>
        <translation>Photoshop Elements 12-Plug-in</translation>
    </message>
    <message>
        <source>Photoshop Elements 13 plugin</source>
        <translation>Photoshop Elements 13-Plug-in</translation>
    </message>
    <message>
        <source>Photoshop Elements 14 plugin</source>
        <translation>Photoshop Elements 14-Plug-in</translation>
    </message>
    <message>
        <source>Photoshop Elements 15 plugin</source>
        <translation>Photoshop Elements 15-Plug-in</translation>
    </message>
    <message>
        <source>Photoshop Elements 2018 plugin</source>
        <translation>Photoshop Elements 2018-Plug-in</translation>
    </message>
    <message>
        <source>Photoshop plugin destination:</source>
        <translation>Zielordner des Photoshop-Plug-ins:</translation>
    </message>
    <message>
        <source>Select photoshop plugin destination folder</source>
        <translation>Zielordner des Photoshop-Plug-ins wählen</translation>
    </message>
    <message>
        <source>You need to close %@ to continue</source>
        <translation>Schließen Sie %@, um fortzufahren</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Ja</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Nein</translation>
    </message>
    <message>
        <source>Failed to install. Please delete the following directory: %@</source>
        <translation>Installation fehlgeschlagen. Bitte löschen Sie diesen Ordner: %@</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>You have successfully installed %@</source>
        <translation>%@ wurde erfolgreich installiert</translation>
    </message>
    <message>
        <source>Launch %@ standalone application now</source>
        <translation>%@ jetzt als eigenständiges Programm starten</translation>
    </message>
    <message>
        <source>I agree to participate anonymously in the product
improvement program. This can always be changed later in the preferences</source>
        <translation>Ich nehme anonym am Programm zur Produktverbesserung
teil. Dies lässt sich jederzeit in den Einstellungen ändern</translation>
    </message>
    <message>
        <source>The Photoshop plugin destination must be a full folder path, starting with / or ~/: %@</source>
        <translation>Der Zielordner des Photoshop-Plugins muss ein vollständiger Ordnerpfad sein, der mit / oder ~/ beginnt: %@</translation>
    </message>
</context>
<context>
    <name>preferences</name>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
</context>
<context>
    <name>preferencesDlg</name>
    <message>
        <source>Preferences</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Language:</source>
        <translation>Sprache:</translation>
    </message>
    <message>
        <source>Background color</source>
        <translation>Hintergrundfarbe:</translation>
    </message>
    <message>
        <source>Overlay grid size</source>
        <translation>Rastergröße:</translation>
    </message>
    <message>
        <source>Display image size / Unit</source>
        <translation>Bildgröße anzeigen</translation>
    </message>
    <message>
        <source>Automatically check for updates every 24h</source>
        <translation>Alle 24 Std. automatisch nach Updates suchen</translation>
    </message>
    <message>
        <source>Check now</source>
        <translation>Jetzt prüfen</translation>
    </message>
    <message>
        <source>I agree to participate anonymously in the </source>
        <translation>Ich nehme anonym teil am </translation>
    </message>
    <message>
        <source>Product Improvement Program</source>
        <translation>Programm zur Produktverbesserung</translation>
    </message>
    <message>
        <source>Send crash reports</source>
        <translation>Absturzberichte senden</translation>
    </message>
</context>
<context>
    <name>settingsWidget</name>
    <message>
        <source>Form</source>
        <translation>Korrektur</translation>
    </message>
</context>
</TS>
