<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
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
        <translation>64 bit</translation>
    </message>
</context>
<context>
    <name>CLanguageManager</name>
    <message>
        <source>language name</source>
        <translation>English</translation>
    </message>
    <message>
        <source>language number</source>
        <translation>1033</translation>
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
        <translation>Close</translation>
    </message>
    <message>
        <source>No</source>
        <translation>No</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Rotate</source>
        <translation>Rotate</translation>
    </message>
    <message>
        <source>Don't save</source>
        <translation>Don't save</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Quit without saving</source>
        <translation>Quit without saving</translation>
    </message>
    <message>
        <source>Don't quit</source>
        <translation>Don’t quit</translation>
    </message>
</context>
<context>
    <name>QObject</name>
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
        <translation>KB</translation>
    </message>
    <message>
        <source>MB</source>
        <translation>MB</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Mac free space drive message</source>
        <translation>Orvane Lineavo 3 cannot start since there is not enough free space on your system disk.</translation>
    </message>
    <message>
        <source>Out of memory. Program will be closed.</source>
        <translation>Orvane Lineavo 3 must close because there is not enough memory available.
Please close some other programs and try to start Orvane Lineavo 3 again.</translation>
    </message>
    <message>
        <source>%1 has run out of memory. The application may now become unstable. Please close %2 and Photoshop, quit all other programs running, and try again.</source>
        <translation>%1 has run out of memory. The application may now become unstable. Please close %2 and Photoshop, quit all other programs running, and try again.</translation>
    </message>
    <message>
        <source>Unhandled exception. Program will be closed.</source>
        <translation>Orvane Lineavo 3 must close because of an unhandled exception.</translation>
    </message>
</context>
<context>
    <name>aboutDlg</name>
    <message>
        <source>About %1</source>
        <translation>About %1</translation>
    </message>
    <message>
        <source>© Orvane Labs. All rights reserved.</source>
        <translation>© Orvane Labs. All rights reserved.</translation>
    </message>
    <message>
        <source>Perfect geometry for every photograph</source>
        <translation>Perfect geometry for every photograph</translation>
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
        <translation>&lt;p&gt;%1 is a trademark of Orvane Labs. All other trademarks are the property of their respective owners.&lt;/p&gt;&lt;p&gt;%1 is protected by patents of Orvane Labs. &lt;a href="https://www.orvanelabs.com/intl/redirect/ln/patents" style="color:#747474;"&gt;Orvane Labs patents&lt;/a&gt;&lt;/p&gt;&lt;p&gt;%1 uses the following libraries, whose licences follow.&lt;/p&gt;</translation>
    </message>
</context>
</TS>
