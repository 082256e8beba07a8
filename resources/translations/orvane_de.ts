<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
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
        <source>Don't save</source>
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
        <source>Don't quit</source>
        <translation>Nicht beenden</translation>
    </message>
</context>
<context>
    <name>QObject</name>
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
        <source>&lt;a href="%1" style="color:#747474; text-decoration:underline;"&gt;www.orvanelabs.com&lt;/a&gt;</source>
        <translation>&lt;a href="%1" style="color:#747474; text-decoration:underline;"&gt;www.orvanelabs.com&lt;/a&gt;</translation>
    </message>
    <message>
        <source>&lt;p&gt;%1 is a trademark of Orvane Labs. All other trademarks are the property of their respective owners.&lt;/p&gt;&lt;p&gt;%1 is protected by patents of Orvane Labs. &lt;a href="https://www.orvanelabs.com/intl/redirect/ln/patents" style="color:#747474;"&gt;Orvane Labs patents&lt;/a&gt;&lt;/p&gt;&lt;p&gt;%1 uses the following libraries, whose licences follow.&lt;/p&gt;</source>
        <translation>&lt;p&gt;%1 ist eine Marke von Orvane Labs. Alle anderen Marken sind Eigentum ihrer jeweiligen Inhaber.&lt;/p&gt;&lt;p&gt;%1 ist durch Patente von Orvane Labs geschützt. &lt;a href="https://www.orvanelabs.com/intl/redirect/ln/patents" style="color:#747474;"&gt;Patente von Orvane Labs&lt;/a&gt;&lt;/p&gt;&lt;p&gt;%1 verwendet die folgenden Bibliotheken, deren Lizenzen unten folgen.&lt;/p&gt;</translation>
    </message>
</context>
</TS>
