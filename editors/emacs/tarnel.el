;;; tarnel.el --- tarnel 8051 assembly: a51-mode and eglot -*- lexical-binding: t -*-

;; *.a51 files open in a51-mode, a mode made from asm-mode with tarnel's
;; comments (";" to the end of the line, "{ ... }" over any lines), and so
;; do *.inc files (the programs' includes) that no other mode claims; and
;; M-x eglot (or eglot-ensure, below) starts the language server tarnel-lsp
;; (on PATH) for them. eglot comes with Emacs 29; for Emacs 28 install it
;; from GNU ELPA.
;;
;; Put this file on the load-path and (require 'tarnel) in init.el, or
;; (load "/usr/share/tarnel/editors/emacs/tarnel.el").

;;; Code:

(require 'asm-mode)

(defvar a51-mode-syntax-table
  (let ((table (make-syntax-table asm-mode-syntax-table)))
    (modify-syntax-entry ?\; "<" table)      ; ; to the end of the line
    (modify-syntax-entry ?/ ". 12" table)    ; // to the end of the line
    (modify-syntax-entry ?* "." table)       ; no /* */ comments
    (modify-syntax-entry ?\n ">" table)
    (modify-syntax-entry ?{ "< b" table)     ; { ... } over any lines
    (modify-syntax-entry ?} "> b" table)
    (modify-syntax-entry ?' "\"" table)      ; strings in either quote,
    (modify-syntax-entry ?\" "\"" table)     ; with no escape character
    (modify-syntax-entry ?\\ "." table)
    (modify-syntax-entry ?_ "w" table)
    table)
  "Syntax table of `a51-mode'.")

;;;###autoload
(define-derived-mode a51-mode asm-mode "A51"
  "Major mode for tarnel 8051 assembly source."
  :syntax-table a51-mode-syntax-table
  (setq-local comment-start "; ")
  (setq-local comment-end ""))

;;;###autoload
(add-to-list 'auto-mode-alist '("\\.a51\\'" . a51-mode))
;;;###autoload
(add-to-list 'auto-mode-alist '("\\.inc\\'" . a51-mode) t)

(with-eval-after-load 'eglot
  (add-to-list 'eglot-server-programs '(a51-mode . ("tarnel-lsp"))))

;; To start the server whenever an a51 file opens:
;;   (add-hook 'a51-mode-hook #'eglot-ensure)
;; To name the program's main file yourself, give the server its
;; initializationOptions:
;;   (add-to-list 'eglot-server-programs
;;                '(a51-mode . ("tarnel-lsp" :initializationOptions (:mainFile "main.a51"))))

(provide 'tarnel)
;;; tarnel.el ends here
